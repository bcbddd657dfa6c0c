// The signature's fetch and check as the last step of an archive's download.
#include "update/signed_download.h"

namespace update {

DownloadResult DownloadSignedToFile(const std::string& url, const std::string& path, const PublicKey& key,
                                    const Limits& limits, BodyCheck check, const std::atomic<bool>* cancel) {
  SignatureVerdict verdict = SignatureVerdict::Valid;
  const std::string signatureUrl = url + std::string(kSignatureSuffix);
  DownloadResult result = DownloadToFile(
      url, path, limits, check, cancel,
      [&](std::uint64_t size, const ReadAtFn& body, Deadline deadline) {
        const FetchResult fetched = FetchBesideDownload(signatureUrl, kMaxSignatureBodyBytes, limits, deadline, cancel);
        if (fetched.error == HttpError::Cancelled) return HttpError::Cancelled;
        if (fetched.error == HttpError::TooLarge) {
          verdict = SignatureVerdict::Malformed;
        } else if (fetched.error != HttpError::None) {
          verdict = SignatureVerdict::Missing;
        } else {
          verdict = VerifySignature(key, fetched.body, size, body);
        }
        // A read that failed is reported by DownloadToFile as the file step's failure, before this.
        return verdict == SignatureVerdict::Valid ? HttpError::None : HttpError::NotSigned;
      });
  if (result.error == HttpError::NotSigned) result.signature = verdict;
  return result;
}

}  // namespace update
