#pragma once
// Application-modal alerts with localised texts.
//
// Titles and messages are English texts; each passes through MXLocalization::localizedString
// before it is shown. The title is the alert's message text and the message its informative text,
// shown verbatim (never read as a format). The first button is the default one (Return) and a
// first-button press is the answer 1000.
//
// Four generic alerts (OK, OK/Cancel, Yes/No/Cancel, Continue/Cancel) and one fixed alert per
// named method. Every call returns only once a button was pressed. Called on a worker thread, the
// alert is run on the main thread while the worker waits for its answer, so callers on any thread
// get the button that was pressed.
#include <QString>
#include <QtGlobal>

namespace mx {

class MXAlert {
public:
    MXAlert() = delete;

    // --- Generic alerts --------------------------------------------------------------------------
    // One button "OK" (not localised).
    static void alertWithLocalizedTitle(const QString& title, const QString& message);
    // Localised "OK" and "Cancel"; true for OK.
    static bool isAlertOkWithLocalizedTitle(const QString& title, const QString& message);
    // Localised "YES", "NO" and "Cancel"; true for YES, false for both NO and Cancel.
    static bool isAlertYesWithLocalizedTitle(const QString& title, const QString& message);
    // Localised "Continue" and "Cancel"; true for Continue.
    static bool isAlertContinueWithLocalizedTitle(const QString& title, const QString& message);
    // Two buttons of the caller's choice, all four texts localised; answers the platform's
    // response (1000 first button, 1001 second button).
    static qint64 alertWithLocalizedTitle(const QString& title, const QString& message,
                                           const QString& firstButtonTitle, const QString& secondButtonTitle);

    // The plain information message "Info": the text, then " float:<value> integer:<integer>"
    // (value with three decimals); one button "OK"; nothing localised, run where it is called.
    static void infoMessage(const QString& text, float value, int integer);

    // --- Named alerts -------------------------------------------------------------------------
    // Before adding a blank study: true to go on.
    static bool alertAddBlankStudyIsContinue();
    // The blank study has been found in the database.
    static void alertAddBlankStudySuccess();
    // Before a tooth extraction: true to save the working model first.
    static bool alertExtractSaveYes();
    // A wax-up was made from the working model before the extraction.
    static void alertExtractWaxUpCreated();
    // The anchor-pin connectors need a guide with anchor pins.
    static void alertConnectorsNeedAnchorPin();
    // A single tooth cannot be added while a full tooth arch exists.
    static void addingToothArchNotAllowed();
    // Before adding a tooth arch: true when the single teeth may be deleted.
    static bool allowAllTeethDeletion();
    // The tooth-arch curve cannot be used.
    static void invalidToothCurvedPath();
    // The articulator needs a working model and its antagonist.
    static void articulatorModelRequired();
};

}  // namespace mx
