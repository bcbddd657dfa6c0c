// Debian packages made in memory, member by member, as ar and dpkg-deb lay them out.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/update/archive_fixture.h"
#ifndef _WIN32
#include "tests/support/run_program.h"
#endif

namespace testing_update {

struct ArMember {
  std::string name;  // as it stands in the header: "debian-binary", or GNU's "debian-binary/"
  std::string data;
  std::string size;  // the header's size field; empty: the data's true size
};

// "!<arch>\n" and the members: a 60-byte header each (name, a zero date,
// owner and group, mode 100644, size, "`\n"), the data, a "\n" after odd data.
inline std::string MakeAr(const std::vector<ArMember>& members) {
  std::string ar = "!<arch>\n";
  for (const ArMember& member : members) {
    const std::string size = member.size.empty() ? std::to_string(member.data.size()) : member.size;
    char header[61];
    std::snprintf(header, sizeof header, "%-16.16s%-12s%-6s%-6s%-8s%-10.10s`\n", member.name.c_str(), "0", "0", "0",
                  "100644", size.c_str());
    ar.append(header, 60);
    ar += member.data;
    if (member.data.size() % 2 != 0) ar += '\n';
  }
  return ar;
}

// `size` bytes that begin as an xz stream does, every byte value after: no whole stream.
inline std::string XzLike(std::size_t size) {
  std::string bytes("\xfd" "7zXZ\0", 6);
  for (std::size_t i = 0; bytes.size() < size; ++i) bytes.push_back(static_cast<char>(i * 13 % 256));
  return bytes;
}

// The control tar of a package: its folder and its control file.
inline std::string ControlTar(const std::string& control = "Package: letterloom\nVersion: 2.1-1\n"
                                                           "Architecture: amd64\nMaintainer: Tests <t@example.org>\n"
                                                           "Description: update package of the tests\n") {
  return MakeTar({{"./", "", '5'}, {"./control", control}});
}

// The data tar of a package: a folder and a file of 5001 bytes of every value.
inline std::string DataTar() {
  std::string payload;
  for (int i = 0; i < 5001; ++i) payload.push_back(static_cast<char>(i * 31 % 256));
  return MakeTar({{"./usr/", "", '5'}, {"./usr/share/doc/letterloom/payload.bin", payload}});
}

// The members of a small package, whole and readable: dpkg-deb opens it.
inline std::vector<ArMember> SmallPackageMembers() {
  return {{"debian-binary", "2.0\n", ""}, {"control.tar.gz", Gzip(ControlTar()), ""}, {"data.tar.xz", Xz(DataTar()), ""}};
}

inline std::string SmallDebianPackage() { return MakeAr(SmallPackageMembers()); }

#ifndef _WIN32

inline constexpr const char* kDpkgDebPath = "/usr/bin/dpkg-deb";

// A package named letterloom for amd64 at `version`, built by dpkg-deb --build
// from a folder made in `dir` and compressed with `compression` (xz, gzip,
// zstd, none): the package's path, or empty with `error` saying why.
inline std::string BuildDebianPackage(const fake::TempDir& dir, const std::string& version,
                                      const std::string& compression, std::string& error) {
  const std::string root = dir.File("package-" + compression);
  std::filesystem::create_directories(root + "/DEBIAN");
  std::filesystem::create_directories(root + "/usr/share/doc/letterloom");
  fake::WriteWholeFile(root + "/DEBIAN/control", "Package: letterloom\nVersion: " + version +
                                                     "\nArchitecture: amd64\nMaintainer: Tests <tests@example.org>\n"
                                                     "Description: update package of the tests\n");
  std::string payload;
  for (int i = 0; i < 3001; ++i) payload.push_back(static_cast<char>(i * 31 % 256));
  fake::WriteWholeFile(root + "/usr/share/doc/letterloom/payload.bin", payload);
  const std::string deb = dir.File("letterloom-" + compression + ".deb");
  fake::ProgramStreams streams;
  streams.output = dir.File("dpkg-deb.log");
  streams.errors = streams.output;
  const fake::ProgramResult built = fake::RunProgram(
      kDpkgDebPath, {"--root-owner-group", "-Z" + compression, "--build", root, deb}, streams);
  if (built.exitCode != 0) {
    error = "dpkg-deb --build failed: " + fake::ReadWholeFile(streams.output);
    return {};
  }
  return deb;
}

#endif

}  // namespace testing_update
