// Times what the signature check adds to the download of a 2.6 MB update archive.
//
// A loopback server (the tests' ScriptedServer) serves a zip archive of
// 2.6 MB and its signature. In one process, round after round, the archive is
// downloaded both ways, one right after the other, over the same earlier
// download:
//   unsigned  DownloadToFile with the archive check, as before signatures;
//   signed    DownloadSignedToFile: the same, then the signature's fetch and
//             its check over the written file, before the file is kept.
// It prints the medians of both and their difference, and the two parts of
// the difference measured alone: the signature's fetch, and the check of the
// archive's bytes (Ed25519ph: their SHA-512, read back in pieces, then one
// verification), from memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/zip_fixture.h"
#include "tests/update/scripted_server.h"
#include "tests/update/signing_fixture.h"
#include "update/http_client.h"
#include "update/signature.h"
#include "update/signed_download.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kArchiveBytes = 2'600'000;
constexpr int kRounds = 21;

using bench::Median;
using bench::Ms;

double TimeMs(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  work();
  return Ms(Clock::now() - start);
}

// A zip archive of about kArchiveBytes: one stored entry of bytes that do not compress.
std::string MakeArchive() {
  std::mt19937 random(2600);
  std::string payload(kArchiveBytes - 200, '\0');
  for (char& c : payload) c = static_cast<char>(random());
  return fake::MakeZip({{"letterloom/letterloom.bin", payload}});
}

testing_update::Reply Served(const std::string& body) {
  return testing_update::Reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                               body);
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "letterloom-signature-bench";
  std::filesystem::create_directories(dir);
  const std::string destination = (dir / "letterloom_update.zip").string();
  const testing_update::TestSigner maker;
  const std::string archive = MakeArchive();
  const std::string signature = maker.Sign(archive);
  testing_update::ScriptedServer server({{"/letterloom.zip", Served(archive)}, {"/letterloom.zip.sig", Served(signature)}});
  const std::string url = server.Url("/letterloom.zip");

  std::vector<double> unsignedMs, signedMs, fetchMs, verifyMs;
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    unsignedMs.push_back(TimeMs([&] {
      failures += !update::DownloadToFile(url, destination, {}, update::BodyCheck::ZipArchive).ok();
    }));
    signedMs.push_back(TimeMs([&] {
      failures += !update::DownloadSignedToFile(url, destination, maker.Key(), {}, update::BodyCheck::ZipArchive).ok();
    }));
    fetchMs.push_back(TimeMs([&] {
      const update::FetchResult fetched = update::FetchBesideDownload(
          url + ".sig", update::kMaxSignatureBodyBytes, {}, update::Deadline::In(update::kDownloadTotalLimitMs));
      failures += fetched.error != update::HttpError::None;
    }));
    verifyMs.push_back(TimeMs([&] {
      failures += update::VerifySignature(maker.Key(), signature, archive.size(), update::ReadFromMemory(archive)) !=
                  update::SignatureVerdict::Valid;
    }));
  }
  const double withoutCheck = Median(unsignedMs);
  const double withCheck = Median(signedMs);
  std::printf("Update archive of %zu bytes from a loopback server, medians of %d rounds\n", archive.size(), kRounds);
  std::printf("  download, archive check only      %8.2f ms\n", withoutCheck);
  std::printf("  download, archive and signature   %8.2f ms\n", withCheck);
  std::printf("  added by the signature            %8.2f ms (%+.1f %%)\n", withCheck - withoutCheck,
              100.0 * (withCheck - withoutCheck) / withoutCheck);
  std::printf("    of which the signature's fetch  %8.2f ms\n", Median(fetchMs));
  std::printf("    and its check, from memory      %8.2f ms\n", Median(verifyMs));
  if (failures > 0) std::printf("FAILED: %d of the runs did not succeed\n", failures);
  std::filesystem::remove_all(dir);
  return failures > 0 ? 1 : 0;
}
