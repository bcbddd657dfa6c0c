// The maker's signature of an update archive: key files, the check over exact bytes, and the signed download against a scripted loopback server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "resources/update_key.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_fixture.h"
#include "tests/update/scripted_server.h"
#include "tests/update/signing_fixture.h"
#include "update/signature.h"
#include "update/signed_download.h"

namespace {

using fake::ReadWholeFile;
using testing_update::Reply;
using testing_update::ScriptedServer;
using testing_update::TestSigner;
using update::HttpError;
using update::SignatureVerdict;

// Enumerators by name in failure messages.
std::string Name(SignatureVerdict verdict) { return update::SignatureVerdictName(verdict); }
std::string Name(HttpError error) { return update::HttpErrorName(error); }

constexpr const char* kKeyHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(PublicKeyFile, HoldsOneLineOf64HexadecimalDigits) {
  const std::string hex = kKeyHex;
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"the line alone", hex, true},
      {"comments, blank lines, CR LF and blanks around it", "# the key\r\n\r\n  " + hex + " \r\n# end\n", true},
      {"upper case digits", upper, true},
      {"63 digits", hex.substr(1), false},
      {"65 digits", hex + "0", false},
      {"a letter that is no digit", "g" + hex.substr(1), false},
      {"a blank inside", hex.substr(0, 32) + " " + hex.substr(32), false},
      {"a comment behind the digits", hex + " # the key", false},
      {"two key lines", hex + "\n" + hex + "\n", false},
      {"comments only", "# no key here\n", false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<update::PublicKey> key = update::ParsePublicKey(c.text);
    ASSERT_EQ(key.has_value(), c.valid);
    if (!key) continue;
    EXPECT_EQ(key->bytes[0], 0x00);
    EXPECT_EQ(key->bytes[1], 0x11);
    EXPECT_EQ(key->bytes[15], 0xff);
    EXPECT_EQ(key->bytes[31], 0xff);
  }
}

// The build reads the key file the same way as the program: the key the program carries is
// the one in the file it was configured with (LETTERLOOM_UPDATE_KEY).
TEST(PublicKeyFile, TheCarriedKeyIsTheConfiguredFiles) {
  const std::optional<update::PublicKey> key = update::ParsePublicKey(ReadWholeFile(LETTERLOOM_UPDATE_KEY_FILE));
  ASSERT_TRUE(key) << LETTERLOOM_UPDATE_KEY_FILE;
  EXPECT_EQ(std::memcmp(key->bytes.data(), resources::kUpdatePublicKey, update::kPublicKeyBytes), 0);
}

// Several of the check's read pieces of 64 KiB, and not a whole number of them.
std::string Message() {
  std::string message;
  for (int i = 0; i < 200001; ++i) message.push_back(static_cast<char>(i * 131 % 251));
  return message;
}

std::string Flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  return bytes;
}

SignatureVerdict Verify(const update::PublicKey& key, const std::string& signature, const std::string& bytes) {
  return update::VerifySignature(key, signature, bytes.size(), update::ReadFromMemory(bytes));
}

TEST(Signature, VerifiesOnlyTheSignedBytesWithTheSignersKey) {
  const TestSigner maker;
  const TestSigner other;
  const std::string message = Message();
  const std::string signature = maker.Sign(message);
  EXPECT_EQ(Name(Verify(maker.Key(), signature, message)), "Valid");
  std::string hex;
  for (char c : signature) hex += kKeyHex[static_cast<unsigned char>(c) % 16];
  struct Case {
    const char* name;
    update::PublicKey key;
    std::string signature;
    std::string bytes;
    SignatureVerdict verdict;
  };
  const Case cases[] = {
      {"the first byte changed", maker.Key(), signature, Flipped(message, 0), SignatureVerdict::Mismatch},
      {"a byte in the middle changed", maker.Key(), signature, Flipped(message, 100000), SignatureVerdict::Mismatch},
      {"the last byte changed", maker.Key(), signature, Flipped(message, message.size() - 1),
       SignatureVerdict::Mismatch},
      {"a byte more", maker.Key(), signature, message + '\0', SignatureVerdict::Mismatch},
      {"a byte less", maker.Key(), signature, message.substr(0, message.size() - 1), SignatureVerdict::Mismatch},
      {"another key", other.Key(), signature, message, SignatureVerdict::Mismatch},
      {"signed by another key", maker.Key(), other.Sign(message), message, SignatureVerdict::Mismatch},
      {"a bit of the signature changed", maker.Key(), Flipped(signature, 40), message, SignatureVerdict::Mismatch},
      {"a signature of zeros", maker.Key(), std::string(update::kSignatureBytes, '\0'), message,
       SignatureVerdict::Mismatch},
      {"the signature cut short", maker.Key(), signature.substr(0, update::kSignatureBytes - 1), message,
       SignatureVerdict::Malformed},
      {"a byte after the signature", maker.Key(), signature + '\0', message, SignatureVerdict::Malformed},
      {"no signature", maker.Key(), "", message, SignatureVerdict::Malformed},
      {"a signature written as text", maker.Key(), hex + hex, message, SignatureVerdict::Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Name(Verify(c.key, c.signature, c.bytes)), Name(c.verdict));
  }
}

// A read that fails, or a file shorter than its size, is never taken for the signed bytes.
TEST(Signature, BytesThatCannotBeReadBackAreNeverValid) {
  const TestSigner maker;
  const std::string message = Message();
  const std::string signature = maker.Sign(message);
  const update::ReadAtFn whole = update::ReadFromMemory(message);
  const update::ReadAtFn failing = [&whole](std::uint64_t offset, char* buffer, std::size_t size) {
    return offset >= 65536 ? std::nullopt : whole(offset, buffer, size);
  };
  const update::ReadAtFn endingEarly = [&whole](std::uint64_t offset, char* buffer, std::size_t size) {
    return offset >= 65536 ? std::optional<std::size_t>(0) : whole(offset, buffer, size);
  };
  EXPECT_EQ(Name(update::VerifySignature(maker.Key(), signature, message.size(), failing)), "ReadFailed");
  EXPECT_EQ(Name(update::VerifySignature(maker.Key(), signature, message.size(), endingEarly)), "ReadFailed");
}

// --- the signed download ----------------------------------------------------------------

const std::string kArchivePath = "/fr/downloads/letterloom.zip";
const std::string kSignaturePath = kArchivePath + ".sig";
constexpr const char* kOldArchive = "an older download";

update::Limits ShortLimits() {
  update::Limits limits;
  limits.connectMs = 2000;
  limits.sendMs = 2000;
  limits.answerMs = 1000;
  limits.pieceMs = 1000;
  limits.closeDelimitedPieceMs = 300;
  limits.downloadTotalMs = 3000;
  return limits;
}

Reply Served(const std::string& body) {
  return Reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

class SignedDownload : public testing::Test {
 protected:
  void SetUp() override { fake::WriteWholeFile(Destination(), kOldArchive); }

  update::DownloadResult Download(const ScriptedServer& server, const update::Limits& limits = ShortLimits(),
                                  const std::atomic<bool>* cancel = nullptr) {
    return update::DownloadSignedToFile(server.Url(kArchivePath), Destination(), maker.Key(), limits,
                                        update::BodyCheck::ZipArchive, cancel);
  }
  std::string Destination() const { return dir.File("letterloom_update.zip"); }

  // The earlier download is there as it was, and nothing beside it.
  void ExpectOldArchiveAlone() {
    EXPECT_EQ(ReadWholeFile(Destination()), kOldArchive);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"letterloom_update.zip"});
  }

  fake::TempDir dir;
  const TestSigner maker;
  const std::string archive = fake::UpdateArchive();
};

// The signature is asked for with the archive's request, its address with ".sig" added.
TEST_F(SignedDownload, KeepsASignedArchiveByteForByte) {
  ScriptedServer server({{kArchivePath, Served(archive)}, {kSignaturePath, Served(maker.Sign(archive))}});
  const update::DownloadResult result = Download(server);
  ASSERT_EQ(Name(result.error), "None");
  EXPECT_TRUE(ReadWholeFile(Destination()) == archive) << "the kept archive differs from the signed one";
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"letterloom_update.zip"});
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  std::string expected = requests[0];
  expected.replace(expected.find(kArchivePath), kArchivePath.size(), kSignaturePath);
  EXPECT_EQ(requests[1], expected);
}

TEST_F(SignedDownload, RefusesAnArchiveWithoutTheMakersSignature) {
  const TestSigner other;
  const std::string signature = maker.Sign(archive);
  const std::string another = fake::MakeZip({{"letterloom/README.txt", "Not the maker's\r\n"}});
  const Reply silent("HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n", "", true);
  struct Case {
    const char* name;
    std::map<std::string, Reply> replies;
    SignatureVerdict verdict;
  };
  const Case cases[] = {
      {"no signature on the server", {{kArchivePath, Served(archive)}}, SignatureVerdict::Missing},
      {"another whole archive with the signature kept",
       {{kArchivePath, Served(another)}, {kSignaturePath, Served(signature)}},
       SignatureVerdict::Mismatch},
      {"a signature made with another key",
       {{kArchivePath, Served(archive)}, {kSignaturePath, Served(other.Sign(archive))}},
       SignatureVerdict::Mismatch},
      {"the signature cut short",
       {{kArchivePath, Served(archive)}, {kSignaturePath, Served(signature.substr(0, 63))}},
       SignatureVerdict::Malformed},
      {"a byte after the signature",
       {{kArchivePath, Served(archive)}, {kSignaturePath, Served(signature + "\n")}},
       SignatureVerdict::Malformed},
      {"a signature server that falls silent",
       {{kArchivePath, Served(archive)}, {kSignaturePath, silent}},
       SignatureVerdict::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.replies);
    const update::DownloadResult result = Download(server);
    EXPECT_EQ(Name(result.error), "NotSigned");
    EXPECT_EQ(Name(result.signature), Name(c.verdict));
    ExpectOldArchiveAlone();
  }
}

// The user's Escape reaches the signature's wait as it reaches the archive's.
TEST_F(SignedDownload, ACancelWhileTheSignatureIsAwaitedKeepsTheOldArchive) {
  ScriptedServer server({{kArchivePath, Served(archive)},
                         {kSignaturePath, Reply("HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n", "", true)}});
  update::Limits limits = ShortLimits();
  limits.pieceMs = 60000;
  limits.downloadTotalMs = 60000;
  std::atomic<bool> cancel{false};
  std::thread escape([&] {
    while (server.requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel = true;
  });
  const update::DownloadResult result = Download(server, limits, &cancel);
  escape.join();
  EXPECT_EQ(Name(result.error), "Cancelled");
  ExpectOldArchiveAlone();
}

}  // namespace
