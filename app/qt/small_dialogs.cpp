#include "app/qt/small_dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "app/logic/dialog_controls.h"
#include "app/qt/program_icon.h"

namespace seqlens {

namespace {

constexpr Qt::WindowFlags SmallDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QPushButton* addButton(QDialog* dialog, QHBoxLayout* row, const char* caption, int control) {
    auto* button = new QPushButton(QString::fromUtf8(caption), dialog);
    button->setObjectName(QString::number(control));
    row->addWidget(button);
    return button;
}

}  // namespace

QSize dialogUnits(const QWidget& widget, int width, int height) {
    const QFontMetrics metrics(widget.font());
    const int baseX = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int baseY = metrics.height();
    return {width * baseX / 4, height * baseY / 8};
}

AppendDialog::AppendDialog(QWidget* parent) : QDialog(parent, SmallDialogFlags) {
    setWindowTitle(QStringLiteral("Dialog"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Protfile not empty. Append new text or clear file?"), this);
    label->setObjectName(QStringLiteral("1086"));
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    QPushButton* append = addButton(this, row, "Append", 1);
    QPushButton* clear = addButton(this, row, "Clear", 1085);
    QPushButton* cancel = addButton(this, row, "Abbrechen", 2);
    append->setDefault(true);
    connect(append, &QPushButton::clicked, this, [this] { done(Append); });
    connect(clear, &QPushButton::clicked, this, [this] { done(Clear); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(Cancel); });
    setMinimumSize(dialogUnits(*this, 212, 47));
}

void AppendDialog::reject() { done(Cancel); }

DefinitionDialog::DefinitionDialog(const QStringList& names, const QString& preselect, QWidget* parent)
    : QDialog(parent, SmallDialogFlags) {
    setWindowTitle(QStringLiteral("Select Instrument Definition"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("1093"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->addItems(names);
    std::vector<std::string> entries;
    for (const QString& name : names) entries.push_back(name.toStdString());
    const int selected = preselectedDefinition(entries, preselect.toStdString());
    if (selected >= 0) {
        list_->setCurrentRow(selected);
        list_->scrollToItem(list_->item(selected));
    }
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    QPushButton* ok = addButton(this, row, "OK", 1);
    QPushButton* cancel = addButton(this, row, "Abbrechen", 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &DefinitionDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &DefinitionDialog::reject);
    resize(dialogUnits(*this, 128, 157));
}

// Without a selection (an empty list) "OK" does nothing and the dialog stays open.
void DefinitionDialog::accept() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    done(list_->row(selected.first()));
}

void DefinitionDialog::reject() { done(-1); }

ModelDialog::ModelDialog(const QStringList& models, QWidget* parent) : QDialog(parent, SmallDialogFlags) {
    setWindowTitle(QString::fromUtf8("Keyboard auswählen"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("1100"));
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->addItems(models);  // in file order, not sorted
    combo_->setCurrentIndex(models.isEmpty() ? -1 : 0);
    layout->addWidget(combo_);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    QPushButton* ok = addButton(this, row, "OK", 1);
    QPushButton* cancel = addButton(this, row, "Cancel", 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ModelDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ModelDialog::reject);
    resize(dialogUnits(*this, 186, 116));
}

void ModelDialog::accept() {
    chosenIndex_ = combo_->currentIndex();
    chosenName_ = chosenIndex_ >= 0 ? combo_->itemText(chosenIndex_) : QString();
    done(1);
}

void ModelDialog::reject() { done(-1); }

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent, SmallDialogFlags) {
    setWindowTitle(QStringLiteral("About SEQLENS"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(programPixmap(48));
    layout->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("SEQLENS Version 2.23"), this);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text, 1);
    setFixedSize(dialogUnits(*this, 210, 61));
}

}  // namespace seqlens
