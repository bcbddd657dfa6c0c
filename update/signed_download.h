// The update archive's download, kept only when the maker's signature lying beside it verifies.
#pragma once

#include <atomic>
#include <string>

#include "update/http_client.h"
#include "update/http_limits.h"
#include "update/signature.h"

namespace update {

// The most a signature fetched may bring: a body longer than a signature is
// none (Malformed), and no more of it is read.
inline constexpr std::uint64_t kMaxSignatureBodyBytes = kSignatureBytes;

// Downloads url's body into the file at path as DownloadToFile does (the
// same request, limits, `check` and cancel), and once it is whole and
// passes `check`, fetches its signature from url + kSignatureSuffix with
// FetchBesideDownload (the same request form and limits, within what is
// left of the download's time). The body replaces path only when the
// signature verifies with `key` over its exact bytes; otherwise error
// NotSigned and `signature` says why (Missing: the server had none or its
// exchange failed; Malformed: not kSignatureBytes bytes; Mismatch), path
// stays as it was and nothing new is left beside it. A cancel while the
// signature is fetched ends with Cancelled, as during the archive.
DownloadResult DownloadSignedToFile(const std::string& url, const std::string& path, const PublicKey& key,
                                    const Limits& limits = {}, BodyCheck check = BodyCheck::None,
                                    const std::atomic<bool>* cancel = nullptr);

}  // namespace update
