// The small modal dialogs of the main dialog. Each takes its input, returns
// one integer from exec() and touches no file or setting itself; Esc and the
// close button act like the dialog's cancel command.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;

namespace seqlens {

// Dialog units of the small dialogs' font to pixels.
QSize dialogUnits(const QWidget& widget, int width, int height);

// "Protfile not empty. Append new text or clear file?"
class AppendDialog final : public QDialog {
    Q_OBJECT
public:
    enum Result { Append = 1, Cancel = 2, Clear = 5 };
    explicit AppendDialog(QWidget* parent = nullptr);
    void reject() override;
};

// "Select Instrument Definition": exec() gives the index of the chosen name, or -1.
class DefinitionDialog final : public QDialog {
    Q_OBJECT
public:
    DefinitionDialog(const QStringList& names, const QString& preselect, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;

private:
    QListWidget* list_;
};

// "Keyboard auswählen": exec() gives 1 for OK (the model in chosenName) or -1.
class ModelDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ModelDialog(const QStringList& models, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;
    const QString& chosenName() const { return chosenName_; }
    int chosenIndex() const { return chosenIndex_; }

private:
    QComboBox* combo_;
    QString chosenName_;
    int chosenIndex_ = -1;
};

// "About SEQLENS": the program icon and the version, closed with Esc or the close button.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace seqlens
