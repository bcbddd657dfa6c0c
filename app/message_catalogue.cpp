// The wording of every language-dependent text in French, English and German.
#include "app/message_catalogue.h"

#include <array>
#include <string>
#include <vector>

namespace app {
namespace {

using Member = std::string MessageCatalogue::*;

// One key's three wordings.
struct Wording {
  // The MessageCatalogue string that FillCatalogue assigns this wording to. A key with no entry in
  // kWordings keeps an empty string. kThanks holds nullptr here because it is only ever passed to
  // Pick, never assigned through.
  Member member;
  // The three wordings are UTF-8 literals with static storage, so Pick can hand out the pointer
  // and FillCatalogue copies it into a std::string.
  const char* french;
  const char* english;
  const char* german;
};

// These texts are the same in every language: FillCatalogue puts the author and maker names into
// MsgCredits, and MakeContactsText pairs each name with its address.
constexpr const char* kMakerName = "ORVANTO";
constexpr const char* kMakerAddress = "http://www.orvanto.example";
constexpr const char* kAuthorName = "Lucien Ferrandou";
// One string, appended as it stands after the picked opening of the thanks line.
constexpr const char* kThankedNames = "Ysolde Marquet, Thilo Brandauer, Nadia Serrurier, Owen Tallis";
constexpr const char* kContributorName = "Bastien Cordelier";
constexpr const char* kContributorAddress = "http://cordelier-pixels.example";

// Each entry names its own member, so the order here does not decide which member gets which text.
// Should two entries name the same member, the later one wins, because FillCatalogue assigns them
// one after the other. Some wordings hold "%1" or "%2" for FillIn to replace.
const std::array kWordings = {
    Wording{&MessageCatalogue::MsgCanceled, "Annulé", "Canceled", "Abgebrochen"},
    Wording{&MessageCatalogue::MsgUpdateMissing,
            "Le fichier est indisponible pour Le moment, veuillez ré-essayer dans quelques minutes",
            "Unable to find the file, please try in a few minutes",
            "Kann Datei nicht finden, bitte später nochmal versuchen"},
    Wording{&MessageCatalogue::MsgDownloading, "Téléchargement...", "Downloading...", "Herunterladen..."},
    Wording{&MessageCatalogue::MsgUpToDate, "Vous avez déjà la dernière Version",
            "You already have the latest release", "Sie haben schon die aktuelle Version"},
    Wording{&MessageCatalogue::MsgTagline, "Convertissez un texte en image et vice et versa",
            "Convert a text into picture or picture to text",
            "Konvertiert einen Text zu einem Bild oder ein Bild in einen Text"},
    Wording{&MessageCatalogue::MsgConvert, "Effectuer une conversion", "Convert !", "Konvertieren !"},
    Wording{&MessageCatalogue::MsgLoadText, "Charger un fichier Texte", "Load a txt file",
            "Lade eine Textdatei"},
    Wording{&MessageCatalogue::MsgTooManyChars, "Nombre de caractères trop important !",
            "To many characters !", "Zu viele Zeichen !"},
    Wording{&MessageCatalogue::MsgPleaseWait, "Patientez S.V.P", "Please Wait", "Bitte warten"},
    Wording{&MessageCatalogue::MsgSavePng, "Sauver l'image PNG", "Save PNG File", "Speicher PNG Datei"},
    Wording{&MessageCatalogue::MsgCompleted, "Opération terminée", "Operation completed",
            "Vorgang abgeschlossen"},
    Wording{&MessageCatalogue::MsgLoadPng, "Charger une image .PNG", "Load a PNG picture",
            "Lade ein PNG-Bild"},
    Wording{&MessageCatalogue::MsgCopyText, "Copier le texte dans le presse papier",
            "Copy the text into the clipboard", "Kopiere den Text in die Zwischenablage"},
    Wording{&MessageCatalogue::MsgSaveText, "Enregistrer le texte dans un fichier .txt",
            "Save text into a .txt file", "Speicher Text als .txt Datei"},
    Wording{&MessageCatalogue::MsgTextCopied, "Le texte a été copié dans le presse papier",
            "Text was copied into the clipboard", "Text wurde in die Zwischenablage kopiert"},
    Wording{&MessageCatalogue::MsgChooseName, "Choisissez un nom pour votre fichier",
            "Choose a name for your file", "Wähle einen Namen für die Datei"},
    Wording{&MessageCatalogue::MsgFileSavedPrefix, "Le fichier ", "File ", "Datei "},
    Wording{&MessageCatalogue::MsgFileSavedSuffix, " a été sauvegardé", " has been saved",
            " wurde gespeichert"},
    Wording{&MessageCatalogue::MsgUpdateCaption, "@", "@", "@"},
    Wording{&MessageCatalogue::MsgUpdateOnline, " est disponible, voulez-vous la télécharger maintenant ?",
            " is online, do you want to download it ?", " ist online, wollen Sie es runterladen ?"},
    Wording{&MessageCatalogue::MsgUpdateSaved, "La mise à jour à été sauvée dans ",
            "The Update has been saved in ", "Das Update wurde gespeichert in "},
    Wording{&MessageCatalogue::MsgNoNetwork, "Aucune connection internet n'est detectée",
            "Unable to find network", "Außerstande das Netzwerk zu finden"},
    Wording{&MessageCatalogue::MsgError, "Erreur", "Error", "Fehler"},
    Wording{&MessageCatalogue::MsgClipboardButton, "Presse papier -> PNG", "CLIPBOARD TXT -> PNG",
            "ZWISCHENABLAGE TXT -> PNG"},
    Wording{&MessageCatalogue::MsgClipboardEmpty, "Il ni a aucun texte dans le presse papier !",
            "There is no text in the clipboard !",
            "Es befindet sich kein Text in der Zwischenablage !"},
    Wording{&MessageCatalogue::MsgUpdateTip, "Mise à jour", "Update", "Update"},
    Wording{&MessageCatalogue::MsgBannerName, "Letterloom, par ORVANTO", "Letterloom, by ORVANTO",
            "Letterloom, von ORVANTO"},
    Wording{&MessageCatalogue::MsgInfoName, "À propos", "About", "Über Letterloom"},
    Wording{&MessageCatalogue::MsgStatusLineName, "Ligne d'état", "Status line", "Statuszeile"},
    Wording{&MessageCatalogue::MsgFooter,
            "Ce logiciel est gratuit (freeware) : copiez-le et partagez-le librement",
            "This software is freeware: copy it and share it freely",
            "Diese Software ist Freeware: kopieren und weitergeben erlaubt"},
    Wording{&MessageCatalogue::MsgTextPattern,
            "Ficher Texte|*.txt;*.TXT;*.pb;*.php;*.html;*.htm;*.js;*.ini",
            "Text file|*.txt;*.TXT;*.pb;*.php;*.html;*.htm;*.js;*.ini",
            "Text Datei|*.txt;*.TXT;*.pb;*.php;*.html;*.htm;*.js;*.ini"},
    Wording{&MessageCatalogue::MsgImagePattern, "Ficher image (*.png)|*.png;*.PNG",
            "Image File (*.png)|*.png;*.PNG", "Bild Datei (*.png)|*.png;*.PNG"},
    Wording{&MessageCatalogue::MsgPngPattern, "Ficher PNG|*.png;*.PNG", "PNG file|*.png;*.PNG",
            "PNG Datei|*.png;*.PNG"},
    Wording{&MessageCatalogue::MsgSaveTextPattern, "Texte (*.txt)|*.txt|Autres (*.*)|*.*",
            "Text (*.txt)|*.txt|Other (*.*)|*.*", "Text (*.txt)|*.txt|Andere (*.*)|*.*"},
    // The rest of the what's-new text, after "\n " and the version.
    Wording{&MessageCatalogue::MsgWhatsNew,
            " - Quoi de neuf ?\n> Recodage complet du logiciel\n"
            "> Le choix des langues ne nécessite plus le redemarrage du programme\n"
            "> Le Format PNG est maintenant le seul accepté",
            " - What's new ?\n> New code\n"
            "> Easier language choosing at the first launch, no program reboot is needed\n"
            "> PNG Format is now the only supported picture format",
            " - Was ist neu ?\n> Neuer Code\n"
            "> Vereinfachte Sprachauswahl beim Erststart, es ist kein Neustart erforderlich\n"
            "> PNG Format ist nun das einzige unterstützte Bildformat"},
    // The opening of the authorship line; the author and maker follow.
    Wording{&MessageCatalogue::MsgCredits, "Ce logiciel a été créé par ",
            "This software has been created by ", "Diese Software wurde entwickelt von "},
    Wording{&MessageCatalogue::MsgNoVersionFile,
            "Aucune information de version n'a été trouvée sur le serveur",
            "No version information was found on the server",
            "Auf dem Server wurde keine Versionsangabe gefunden"},
    // Follows the saved message on a line of its own.
    Wording{&MessageCatalogue::MsgSavedAsUtf8,
            "\nLe texte contient des caractères que Windows-1252 ne peut pas représenter : "
            "il a été enregistré en entier en UTF-8.",
            "\nThe text holds characters that Windows-1252 cannot represent: "
            "it was saved whole as UTF-8.",
            "\nDer Text enthält Zeichen, die Windows-1252 nicht darstellen kann: "
            "er wurde vollständig als UTF-8 gespeichert."},
    // The second line of the MsgError box of a picture that cannot be loaded, after its path.
    Wording{&MessageCatalogue::MsgNotAPicture, "ce n'est pas une image lisible",
            "not a picture that can be read", "kein lesbares Bild"},
    Wording{&MessageCatalogue::MsgPictureTooLarge, "image trop grande pour être lue",
            "picture too large to be read", "Bild zu groß zum Lesen"},
    Wording{&MessageCatalogue::MsgPictureDamaged, "image endommagée", "damaged picture",
            "beschädigtes Bild"},
    Wording{&MessageCatalogue::MsgOutOfMemory, "mémoire insuffisante", "not enough memory",
            "nicht genug Speicher"},
    Wording{&MessageCatalogue::MsgTextCutShort,
            "L'image est tronquée ou endommagée : seuls %1 des %2 octets de son texte ont été lus",
            "The picture is cut short or damaged: only %1 of the %2 bytes of its text were read",
            "Das Bild ist abgeschnitten oder beschädigt: nur %1 der %2 Bytes seines Textes wurden gelesen"},
    Wording{&MessageCatalogue::MsgNoLetterloomText,
            "Cette image ne contient aucun texte Letterloom : ses pixels sont lus comme des caractères",
            "This picture holds no Letterloom text: its pixels are read as characters",
            "Dieses Bild enthält keinen Letterloom-Text: seine Pixel werden als Zeichen gelesen"},
    Wording{&MessageCatalogue::MsgZeroBytes,
            "Le texte contient %1 octets nuls, affichés comme \u2592 ; l'enregistrement les garde tels quels",
            "The text holds %1 zero bytes, shown as \u2592; Save writes them as they are",
            "Der Text enthält %1 Null-Bytes, als \u2592 angezeigt; Speichern schreibt sie unverändert"},
    // Follows MsgTextCopied on a line of its own.
    Wording{&MessageCatalogue::MsgZeroBytesNotCopied,
            "\nLes %1 octets nuls n'ont pas été copiés : le presse papier ne peut pas les contenir",
            "\nThe %1 zero bytes were left out: the clipboard cannot hold them",
            "\nDie %1 Null-Bytes wurden weggelassen: die Zwischenablage kann sie nicht aufnehmen"},
    Wording{&MessageCatalogue::MsgSettingsElsewhere,
            "Ce dossier est protégé en écriture : les réglages et les mises à jour sont gardés dans %1",
            "This folder cannot be written: the settings and updates are kept in %1",
            "Dieser Ordner ist schreibgeschützt: Einstellungen und Updates liegen in %1"},
    Wording{&MessageCatalogue::MsgSettingsTooLarge,
            "Le fichier %1 est trop grand pour être lu : il reste tel quel et les réglages par défaut sont utilisés",
            "The file %1 is too large to be read: it is left as it is and the default settings are used",
            "Die Datei %1 ist zu groß zum Lesen: sie bleibt unverändert, die Standardeinstellungen gelten"},
    Wording{&MessageCatalogue::MsgFolderNotStored,
            "Ce dossier n'est pas gardé pour la prochaine fois : le fichier %1 dépasserait 64 Ko",
            "This folder is not kept for next time: the file %1 would grow over 64 KiB",
            "Dieser Ordner wird nicht für das nächste Mal gespeichert: die Datei %1 würde größer als 64 KiB"},
    // The cause line below MsgUpdateMissing.
    Wording{&MessageCatalogue::MsgNoServer, "Le serveur ne répond pas", "The server does not answer",
            "Der Server antwortet nicht"},
    Wording{&MessageCatalogue::MsgServerRefused, "Le serveur a refusé le téléchargement",
            "The server refused the download", "Der Server hat das Herunterladen abgelehnt"},
    Wording{&MessageCatalogue::MsgNotWholeArchive, "Le fichier reçu n'est pas une archive complète",
            "The file received is not a whole archive", "Die empfangene Datei ist kein vollständiges Archiv"},
    Wording{&MessageCatalogue::MsgServerTooSlow, "Le serveur envoie trop lentement", "The server sends too slowly",
            "Der Server sendet zu langsam"},
    Wording{&MessageCatalogue::MsgArchiveTooLarge, "L'archive dépasse %1 Mio", "The archive is larger than %1 MiB",
            "Das Archiv ist größer als %1 MiB"},
    Wording{&MessageCatalogue::MsgArchiveDamaged, "L'archive reçue est endommagée", "The archive received is damaged",
            "Das empfangene Archiv ist beschädigt"},
    Wording{&MessageCatalogue::MsgArchiveUnsafe,
            "L'archive reçue contient un fichier trop grand ou hors de son dossier",
            "The archive received holds a file that is too large or lies outside its folder",
            "Das empfangene Archiv enthält eine Datei, die zu groß ist oder außerhalb ihres Ordners liegt"},
    Wording{&MessageCatalogue::MsgNotSignedByMaker, "Le téléchargement n'est pas signé par son éditeur",
            "The download is not signed by its maker", "Der Download ist nicht von seinem Hersteller signiert"},
    Wording{&MessageCatalogue::MsgEscToCancel, "Échap pour annuler", "Esc to cancel", "Esc zum Abbrechen"},
    // The web page's own texts.
    Wording{&MessageCatalogue::MsgClipboardRefused,
            "Le navigateur ne laisse pas cette page utiliser le presse papier",
            "The browser does not let this page use the clipboard",
            "Der Browser lässt diese Seite die Zwischenablage nicht benutzen"},
    Wording{&MessageCatalogue::MsgDropHint,
            "Déposez un fichier texte ou une image PNG n'importe où sur cette page",
            "Drop a text file or a PNG picture anywhere on this page",
            "Legen Sie eine Textdatei oder ein PNG-Bild irgendwo auf dieser Seite ab"},
    Wording{&MessageCatalogue::MsgStaysLocal,
            "Rien n'est envoyé : la conversion se fait dans ce navigateur",
            "Nothing is sent anywhere: the conversion runs in this browser",
            "Nichts wird gesendet: die Umwandlung läuft in diesem Browser"},
};

// The opening of the thanks line of the credits.
const Wording kThanks{nullptr, "Remerciements : ", "Greetings : ", "Grüße : "};

// The column of kWordings that a language's texts are taken from.
enum class Column { French, English, German };

// Compares bytes exactly against the UTF-8 names. So kEnglish, a language name in any other form
// or spelling, and the empty ChosenLanguage of a state not yet through the language check all give
// the English column.
Column ColumnOf(const std::string& language) {
  if (language == kFrench) return Column::French;
  if (language == kDeutsch) return Column::German;
  return Column::English;
}

// Returns the wording of the column. English leaves the switch through its break and reaches the
// final return, so every Column value yields a text and none needs a default case.
const char* Pick(const Wording& wording, Column column) {
  switch (column) {
    case Column::French: return wording.french;
    case Column::German: return wording.german;
    case Column::English: break;
  }
  return wording.english;
}

}  // namespace

// Expands LETTERLOOM_CATALOGUE_KEYS, the same list that declares the members, so names and members
// stay in step and in declaration order. #key turns each key into its name; for example,
// MsgCanceled becomes "MsgCanceled".
const std::vector<std::pair<const char*, std::string MessageCatalogue::*>>& CatalogueKeys() {
  using M = MessageCatalogue;
  // A function-local static, built once on the first call with initialization the language makes
  // thread-safe; the reference returned stays valid for the rest of the run.
  static const std::vector<std::pair<const char*, std::string M::*>> keys = {
#define LETTERLOOM_CATALOGUE_ENTRY(key) {#key, &M::key},
      LETTERLOOM_CATALOGUE_KEYS(LETTERLOOM_CATALOGUE_ENTRY)
#undef LETTERLOOM_CATALOGUE_ENTRY
  };

  return keys;
}

// Builds a whole catalogue in one pass: the plain texts first, then the two composed ones, which
// read texts already filled.
MessageCatalogue FillCatalogue(const std::string& language, const std::string& versionString,
                               const std::string& contactsText) {
  // Chosen once, so every key comes from the same column.
  const Column column = ColumnOf(language);
  MessageCatalogue catalogue;
  // Assigns through each entry's member pointer; the const char* becomes a std::string copy owned
  // by the catalogue. This must come before the next two steps, which start from MsgWhatsNew,
  // MsgCredits and MsgFooter as filled here.
  for (const Wording& wording : kWordings) catalogue.*wording.member = Pick(wording, column);

  // The filled text starts with " - ", so with versionString "1.5" in English the result begins
  // "\n 1.5 - What's new ?\n> New code".
  catalogue.MsgWhatsNew = "\n " + versionString + catalogue.MsgWhatsNew;
  // Composes the credits with "\r\n" line breaks: the picked opening, the author, " - " and the
  // maker; then the footer; then the thanks opening and the thanked names; then contactsText. With
  // MakeContactsText's block, which itself begins with "\r\n", a blank line comes before the
  // contacts.
  catalogue.MsgCredits = catalogue.MsgCredits + kAuthorName + " - " + kMakerName + "\r\n" +
                         catalogue.MsgFooter + "\r\n" + Pick(kThanks, column) + kThankedNames +
                         "\r\n" + contactsText;
  // Returned by value; each call builds a new catalogue, so texts for another language need
  // another call.
  return catalogue;
}

// Works on its own copy of text and returns it. Marks with no value are left as they are, for
// example "%3" when two values are given, and an empty values list returns text unchanged.
std::string FillIn(std::string text, const std::vector<std::string>& values) {
  // Runs i from values.size() - 1 down to 0. With twelve values, "%12" must go first, because
  // replacing "%1" first would turn "%12" into values[0] followed by "2". The unsigned i-- > 0
  // test stops after 0 without wrapping.
  for (std::size_t i = values.size(); i-- > 0;) {  // "%12" before "%1"
    const std::string mark = "%" + std::to_string(i + 1);
    // Each search resumes just after the value put in, so a value that holds its own mark is not
    // replaced again. Worked through "%1 of %2" with {"5", "9"}: i = 1 gives "%1 of 9", then i = 0
    // gives "5 of 9".
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + values[i].size())) {
      // Removes exactly the mark's length: two characters for "%1", three for "%12".
      text.replace(at, mark.size(), values[i]);
    }
  }
  return text;
}

// Goes through ColumnOf, so the same exact-match rule holds: only kFrench and kDeutsch give "fr"
// and "de", and anything else gives "en".
std::string LanguageCode(const std::string& language) {
  switch (ColumnOf(language)) {
    case Column::French: return "fr";
    case Column::German: return "de";
    case Column::English: break;
  }
  return "en";
}

// Starts with "\r\n" so that, appended to the credits, it opens on its own line. The std::string
// first operand lets the following + operators join the const char* constants. Two lines follow,
// maker and contributor, each as the name, " : " and its address.
std::string MakeContactsText() {
  return std::string("\r\n") + kMakerName + " : " + kMakerAddress + "\r\n" + kContributorName +
         " : " + kContributorAddress;
}

}  // namespace app
