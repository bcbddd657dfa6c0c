// Opening, rewriting and the last-folder and language-choice operations of the settings file.
#include "app/settings_file.h"

#include <cerrno>

#include "sysio/replacement_file.h"

namespace app {
namespace {

std::string FolderPart(const std::string& path) {
  const auto separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string{} : path.substr(0, separator + 1);
}

// Why the program may not replace what stands at a path; ok for a regular
// file (or none yet) that is not write-protected and, when reached through
// a link, is the user's own. A link planted to another user's file must not
// make us rewrite it.
sysio::IoStatus WhyNotRewritable(const sysio::FileFacts& facts) {
  if (!facts.status) return facts.status;
  switch (facts.kind) {
    // A link that leads nowhere stays a link: it is never replaced by a file.
    case sysio::FileKind::Missing: return facts.isLink ? sysio::IoStatus::Failure(ENOENT) : sysio::IoStatus();
    case sysio::FileKind::Folder: return sysio::IoStatus::Failure(EISDIR);
    case sysio::FileKind::Other: return sysio::IoStatus::Failure(EEXIST);
    case sysio::FileKind::Regular: break;
  }
  if (facts.writeProtected) return sysio::IoStatus::Failure(EACCES);
  if (facts.isLink && !facts.ownedByUs) return sysio::IoStatus::Failure(EEXIST);
  return {};
}

bool MayRewrite(const sysio::FileFacts& facts) { return WhyNotRewritable(facts).ok(); }

const char* LastFolderKey(FolderKind kind) {
  return kind == kTextFolder ? kLastDirTextKey : kLastDirPngKey;
}

}  // namespace

SettingsFile::~SettingsFile() { Close(); }

bool SettingsFile::Open(const std::string& path, OpenFor purpose) {
  Close();
  m_path = path;
  m_held = Held::Missing;
  m_tooLarge = false;
  const sysio::FileFacts facts = sysio::InspectFile(path);
  if (!facts.status) {
    m_readStatus = facts.status;
    return false;
  }
  if (facts.kind == sysio::FileKind::Missing || facts.kind == sysio::FileKind::Folder) {
    m_readStatus = sysio::IoStatus::Failure(facts.kind == sysio::FileKind::Folder ? EISDIR : ENOENT);
    return false;
  }
  const sysio::FileContent content = sysio::ReadWholeFile(path, kMaxSettingsBytes);
  m_readStatus = content.status;
  if (content.status.code() == EFBIG) {
    // Not read, and never replaced: it may hold what the user wrote.
    m_readStatus = {};
    m_tooLarge = true;
    m_document = SettingsDocument(ParseSettings(kDefaultSettings));
    m_held = Held::ReadOnly;
    return true;
  }
  if (!content.status) return false;
  m_document = SettingsDocument(ParseSettings(content.bytes));
  const bool writable = purpose == OpenFor::Changing && facts.kind == sysio::FileKind::Regular &&
                        MayRewrite(facts) && sysio::ProbeFileAccess(path) == sysio::FileAccess::ReadWrite;
  m_held = writable ? Held::ReadWrite : Held::ReadOnly;
  return true;
}

void SettingsFile::WriteSetting(std::string_view key, std::string_view value) {
  m_document.WriteSetting(key, value);
  m_written = true;
}

CloseResult SettingsFile::Close() {
  const Held held = m_held;
  const bool written = m_written;
  const std::string path = std::move(m_path);
  SettingsDocument document = std::move(m_document);
  m_document = SettingsDocument();
  m_path.clear();
  m_held = Held::Nothing;
  m_written = false;

  if (held == Held::Nothing || !written) return CloseResult::Unchanged;
  // A file that was read-only at opening, or has become one that may not
  // be rewritten since, keeps its content; replacing it by a rename would
  // change it.
  if (held == Held::ReadOnly || !MayRewrite(sysio::InspectFile(path))) return CloseResult::Lost;
  const std::string bytes = RenderSettings(document.content());
  if (bytes.size() > kMaxSettingsBytes) return CloseResult::TooLarge;  // the next start could not read it
  return sysio::ReplaceFileAtomically(path, bytes, m_writer) ? CloseResult::Written : CloseResult::Failed;
}

sysio::IoStatus CreateDefaultSettings(const std::string& path) {
  const sysio::IoStatus refused = WhyNotRewritable(sysio::InspectFile(path));
  if (!refused) return refused;
  // A file too large to read is kept; only an unreadable or missing one is replaced.
  if (sysio::ReadWholeFile(path, kMaxSettingsBytes).status.code() == EFBIG) {
    return sysio::IoStatus::Failure(EFBIG);
  }
  return sysio::ReplaceFileAtomically(path, kDefaultSettings);
}

std::string LanguageGroupName(const std::string& language) { return Utf8ToLatin1(language); }

std::string ReadLastFolder(AppState& state, FolderKind kind) {
  SettingsFile settings;
  settings.Open(state.SettingsPath, OpenFor::Reading);
  settings.SelectGroup(kLastDirGroup);
  state.CurrentFolder = settings.ReadSetting(LastFolderKey(kind), "");
  settings.Close();
  return state.CurrentFolder;
}

CloseResult StoreLastFolder(AppState& state, const std::string& path, FolderKind kind) {
  state.CurrentFolder = FolderPart(path);
  SettingsFile settings;
  settings.Open(state.SettingsPath);
  settings.SelectGroup(kLastDirGroup);
  settings.WriteSetting(LastFolderKey(kind), state.CurrentFolder);
  return settings.Close();
}

bool StoreLanguageChoice(const AppState& state, const std::string& language) {
  SettingsFile settings;
  settings.Open(state.SettingsPath);
  settings.SelectGroup(LanguageGroupName(language));
  settings.WriteSetting(kLanguageKey, "1");
  return settings.Close() == CloseResult::Written;
}

}  // namespace app
