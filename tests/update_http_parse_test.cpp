// The pure parts of the HTTP client and the version text: addresses, status lines, lengths, markers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "update/http_answer.h"
#include "update/http_client.h"
#include "update/version_text.h"

namespace {

struct UrlCase {
  const char* url;
  bool valid;
  const char* host;
  int port;
  const char* path;
};

TEST(SplitUrl, TakesHostPortAndPathAsTheRequestNeedsThem) {
  const UrlCase cases[] = {
      {"http://updates.example/fr/downloads/letterloom.txt", true, "updates.example", 80,
       "fr/downloads/letterloom.txt"},
      {"http://127.0.0.1:8080/a/b?x=1&y=/z", true, "127.0.0.1", 8080, "a/b?x=1&y=/z"},
      {"HTTP://host", true, "host", 80, ""},
      {"http://host/", true, "host", 80, ""},
      {"http://host:/p", true, "host", 80, "p"},
      {"http://user:secret@host:81/p", true, "host", 81, "p"},
      {"http://host/p@q:9", true, "host", 80, "p@q:9"},  // an at sign in the path is no user part
      {"https://host/p", false, "", 0, ""},
      {"host/p", false, "", 0, ""},
      {"http:///p", false, "", 0, ""},
      {"http://user@/p", false, "", 0, ""},
      {"http://host:0/p", false, "", 0, ""},
      {"http://host:65536/p", false, "", 0, ""},
      {"http://host:8o/p", false, "", 0, ""},
      {"http://host/a b", false, "", 0, ""},
      {"http://host/a\r\nX-Injected: 1", false, "", 0, ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    std::optional<update::Url> url = update::SplitUrl(c.url);
    ASSERT_EQ(url.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
  }
}

TEST(ResolveLocation, FollowsAbsoluteAndRelativeHttpLocationsOnly) {
  const update::Url base{"origin", 8080, "fr/downloads/old.zip?v=1"};
  struct Case {
    const char* location;
    std::optional<update::Url> expected;
  };
  const Case cases[] = {
      {"/fr/downloads/letterloom.zip", update::Url{"origin", 8080, "fr/downloads/letterloom.zip"}},
      {"letterloom.zip", update::Url{"origin", 8080, "fr/downloads/letterloom.zip"}},
      {"http://mirror:81/x.zip", update::Url{"mirror", 81, "x.zip"}},
      {"//mirror/x.zip", update::Url{"mirror", 80, "x.zip"}},
      {"https://mirror/x.zip", std::nullopt},
      {"ftp://mirror/x.zip", std::nullopt},
      {"", std::nullopt},
      {"/a\rb", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    auto next = update::ResolveLocation(base, c.location);
    ASSERT_EQ(next.has_value(), c.expected.has_value());
    if (!next) continue;
    EXPECT_EQ(next->host, c.expected->host);
    EXPECT_EQ(next->port, c.expected->port);
    EXPECT_EQ(next->path, c.expected->path);
  }
}

TEST(BuildRequest, WritesThePortOnlyWhenItIsNot80) {
  EXPECT_EQ(update::BuildRequest({"updates.example", 80, "fr/downloads/letterloom.zip"}, ""),
            "GET /fr/downloads/letterloom.zip HTTP/1.1\r\nAccept: */*\r\nHost: updates.example\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_EQ(update::BuildRequest({"h", 8080, ""}, "Pragma: no-cache\r\n"),
            "GET / HTTP/1.1\r\nAccept: */*\r\nHost: h:8080\r\nPragma: no-cache\r\n"
            "Connection: close\r\n\r\n");
}

TEST(ParseStatusLine, ReadsTheThreeDigitsAfterTheFirstBlank) {
  struct Case {
    const char* line;
    std::optional<int> code;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK", 200},
      {"HTTP/1.0 302 Found", 302},
      {"HTTP/1.1 200", 200},
      {"HTTP/1.1 404 Not 200", 404},   // "200" somewhere is not the code
      {"HTTP/1.1 2000 OK", std::nullopt},
      {"HTTP/1.1 20 OK", std::nullopt},
      {"HTTP/1.1 2x0 OK", std::nullopt},
      {"HTTP/1.1  200 OK", std::nullopt},
      {"HTTP/2 200 OK", std::nullopt},
      {"ICY 200 OK", std::nullopt},
      {"xHTTP/1.1 200 OK", std::nullopt},
      {"200 OK HTTP/1.1 200", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(update::ParseStatusLine(c.line), c.code);
  }
}

TEST(ParseContentLength, RejectsSignsJunkAndHugeValues) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> length;
  };
  const Case cases[] = {
      {"0", 0},
      {"1024", 1024},
      {"4294967296", update::kMaxBodyBytes},
      {"4294967297", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(update::ParseContentLength(c.value), c.length);
  }
}

TEST(ParseChunkSize, ReadsHexWithExtensionsAndRejectsOverflow) {
  struct Case {
    const char* line;
    std::optional<std::uint64_t> size;
  };
  const Case cases[] = {
      {"0", 0},
      {"1a", 26},
      {"FF;name=value", 255},
      {"10 ", 16},
      {"100000000", update::kMaxBodyBytes},
      {"100000001", std::nullopt},
      {"FFFFFFFFFFFFFFFFFFFFFFFF", std::nullopt},  // would wrap a 64-bit count
      {"-1", std::nullopt},
      {"0x10", std::nullopt},
      {"", std::nullopt},
      {";ext", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(update::ParseChunkSize(c.line), c.size);
  }
}

TEST(TextBetween, TakesTheTextBetweenTheFirstStartMarkerAndTheNextEndMarker) {
  struct Case {
    const char* text;
    const char* version;
  };
  const Case cases[] = {
      {"*-2.1-*", "2.1"},
      {"Latest: *-2.0 beta6-* (stable)\n", "2.0 beta6"},
      {"*- 2.1 -*", " 2.1 "},
      {"*-2.1-* *-3.0-*", "2.1"},
      {"-* before *-2.1-*", "2.1"},  // an end marker before the start marker is not the end
      {"*--*", ""},
      {"*-2.1", ""},
      {"2.1-*", ""},  // no start marker: no version, not ".1"
      {"", ""},
      {"*-*", ""},    // the end marker must begin after the start marker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(update::TextBetween(c.text, update::kStartVersionMarker, update::kEndVersionMarker),
              c.version);
  }
}

}  // namespace
