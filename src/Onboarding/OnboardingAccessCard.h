#pragma once
// The access page's card: what Tavrik can read here now. A Full Disk Access section (status,
// description and, unless access is verified, the settings link, "Show Tavrik in File Manager"
// and "Check again"), then one row each for the Photos and the Music library with their status
// and the next step (a checkmark once granted, else a button that asks or opens the settings).
// Drawn from the guide's access statuses; every button is reported as a signal. GUI thread only.

#include <QWidget>

#include "Onboarding/OnboardingAccessRules.h"
#include "Onboarding/OnboardingModel.h"

class OnboardingButton;
class OnboardingText;
class SymbolIcon;

class OnboardingAccessCard : public QWidget {
    Q_OBJECT
public:
    struct LibraryRowParts {
        OnboardingText* status = nullptr;
        OnboardingButton* button = nullptr;
        SymbolIcon* granted = nullptr;
    };

    explicit OnboardingAccessCard(QWidget* parent = nullptr);

    void setInputs(const OnboardingState::Access& access);

    // --- Parts, for tests
    OnboardingText* statusLabel() const { return statusLabel_; }
    SymbolIcon* statusSymbol() const { return statusSymbol_; }
    OnboardingText* description() const { return description_; }
    QWidget* buttonRow() const { return buttonRow_; }
    OnboardingButton* settingsButton() const { return settings_; }
    OnboardingButton* showApplicationButton() const { return showApplication_; }
    OnboardingButton* checkAgainButton() const { return checkAgain_; }
    OnboardingText* note() const { return note_; }
    OnboardingText* fileManagerNote() const { return fileManagerNote_; }
    const LibraryRowParts& photosRow() const { return photos_; }
    const LibraryRowParts& musicRow() const { return music_; }

signals:
    void openSettingsRequested();
    void showApplicationRequested();
    void checkAgainRequested();
    void photosActionRequested(OnboardingAccessRules::LibraryRow::Control control);
    void musicActionRequested(OnboardingAccessRules::LibraryRow::Control control);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibraryRowParts addLibraryRow(const OnboardingAccessRules::LibraryRow& row);
    static void applyLibraryRow(const LibraryRowParts& parts, const OnboardingAccessRules::LibraryRow& row);

    OnboardingText* statusLabel_;
    SymbolIcon* statusSymbol_;
    OnboardingText* description_;
    QWidget* buttonRow_;
    OnboardingButton* settings_;
    OnboardingButton* showApplication_;
    OnboardingButton* checkAgain_;
    OnboardingText* note_;
    OnboardingText* fileManagerNote_;
    LibraryRowParts photos_;
    LibraryRowParts music_;
    OnboardingAccessRules::LibraryRow::Control photosControl_ = OnboardingAccessRules::LibraryRow::Control::allow;
    OnboardingAccessRules::LibraryRow::Control musicControl_ = OnboardingAccessRules::LibraryRow::Control::allow;
};
