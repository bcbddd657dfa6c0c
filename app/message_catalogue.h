// Every text whose wording depends on the chosen language, filled once at start-up.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace app {

// The language names, as the settings file's groups and ChosenLanguage
// carry them (UTF-8 here; the settings file holds them in Windows-1252).
inline constexpr const char* kFrench = "Fran\xC3\xA7" "ais";
inline constexpr const char* kEnglish = "English";
inline constexpr const char* kDeutsch = "Deutsch";

// Every catalogue key, once: the members below and CatalogueKeys() are made from this list.
#define LETTERLOOM_CATALOGUE_KEYS(X) \
  X(MsgCanceled) \
  X(MsgUpdateMissing) \
  X(MsgDownloading) \
  X(MsgUpToDate) \
  X(MsgTagline) \
  X(MsgConvert) \
  X(MsgLoadText) \
  X(MsgTooManyChars) \
  X(MsgPleaseWait) \
  X(MsgSavePng) \
  X(MsgCompleted) \
  X(MsgLoadPng) \
  X(MsgCopyText) \
  X(MsgSaveText) \
  X(MsgTextCopied) \
  X(MsgChooseName) \
  X(MsgFileSavedPrefix) \
  X(MsgFileSavedSuffix) \
  X(MsgUpdateCaption) \
  X(MsgUpdateOnline) \
  X(MsgUpdateSaved) \
  X(MsgNoNetwork) \
  X(MsgError) \
  X(MsgClipboardButton) \
  X(MsgClipboardEmpty) \
  X(MsgUpdateTip) \
  X(MsgBannerName)     /* what screen readers call the banner picture */ \
  X(MsgInfoName)       /* ... the "?" button that shows the credits */ \
  X(MsgStatusLineName) /* ... the status line */ \
  X(MsgFooter) \
  X(MsgTextPattern) \
  X(MsgImagePattern) \
  X(MsgPngPattern) \
  X(MsgSaveTextPattern) \
  X(MsgWhatsNew) \
  X(MsgCredits) \
  X(MsgNoVersionFile)  /* the server answered, but with no version */ \
  X(MsgSavedAsUtf8)    /* added to the saved message of a text saved as UTF-8 */ \
  X(MsgNotAPicture)    /* the causes of a picture that cannot be loaded */ \
  X(MsgPictureTooLarge) \
  X(MsgPictureDamaged) \
  X(MsgOutOfMemory) \
  X(MsgTextCutShort)   /* %1 bytes read of the %2 the picture's header gives */ \
  X(MsgNoLetterloomText) \
  X(MsgZeroBytes)      /* %1: how many zero bytes the shown text holds */ \
  X(MsgZeroBytesNotCopied) \
  X(MsgSettingsElsewhere)  /* %1: the per-user folder that holds the settings */ \
  X(MsgSettingsTooLarge)   /* %1: the settings file that is too large to read */ \
  X(MsgFolderNotStored)    /* %1: the settings file a last folder would take over its bound */ \
  X(MsgNoServer)       /* the causes added to MsgUpdateMissing */ \
  X(MsgServerRefused) \
  X(MsgNotWholeArchive) \
  X(MsgServerTooSlow)  /* more causes of a failed update check */ \
  X(MsgArchiveTooLarge)  /* %1: the largest archive downloaded, in MiB */ \
  X(MsgArchiveDamaged) \
  X(MsgArchiveUnsafe) \
  X(MsgNotSignedByMaker) \
  X(MsgEscToCancel)    /* on the status line while the update check waits */ \
  X(MsgClipboardRefused)  /* the web page: the browser will not let it use the clipboard */ \
  X(MsgDropHint)       /* the web page: where files may be dropped */ \
  X(MsgStaysLocal)     /* the web page: that nothing leaves the browser */

// All 61 texts, UTF-8. A "%1" or "%2" in a text stands for a value that
// FillIn puts in its place.
struct MessageCatalogue {
#define LETTERLOOM_CATALOGUE_MEMBER(key) std::string key;
  LETTERLOOM_CATALOGUE_KEYS(LETTERLOOM_CATALOGUE_MEMBER)
#undef LETTERLOOM_CATALOGUE_MEMBER
};

// Every key with a pointer to its member, in declaration order; lets tests
// and tools walk the whole catalogue.
const std::vector<std::pair<const char*, std::string MessageCatalogue::*>>& CatalogueKeys();

// Sets every key to its wording in `language` (kFrench, kEnglish or
// kDeutsch); MsgWhatsNew embeds versionString and MsgCredits ends with
// contactsText. An unknown language fills the English texts.
MessageCatalogue FillCatalogue(const std::string& language, const std::string& versionString,
                               const std::string& contactsText);

// `text` with "%1" replaced by values[0], "%2" by values[1], and so on.
std::string FillIn(std::string text, const std::vector<std::string>& values);

// The code of the language (kFrench, kEnglish, kDeutsch) for the
// platform's own texts: "fr", "en" or "de"; "en" for any other.
std::string LanguageCode(const std::string& language);

// The contacts block of the credits, the same in every language.
std::string MakeContactsText();

}  // namespace app
