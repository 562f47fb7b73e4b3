/*
 * Each function switches on the setting's form, which decides the widget class: a line edit, a
 * drop-down list or a plain text editor. The reading and showing functions cast to that class
 * unchecked, so a field must be passed with the same setting it was created for. Showing a text
 * first reads the field back and writes only on a difference.
 */
#include "app/SettingField.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "analysis/SettingsCatalogue.h"
#include "app/CoreText.h"

QWidget* CreateSettingField(const TSettingDecl& setting) {
    QWidget* field = nullptr;
    switch (setting.form) {
        case TSettingForm::Line:
            field = new QLineEdit;
            break;
        case TSettingForm::Choice: {
            auto* box = new QComboBox;
            for (const std::string& item : setting.choices) box->addItem(Text(item));
            field = box;
            break;
        }
        case TSettingForm::List: {
            auto* edit = new QPlainTextEdit;
            edit->setFixedHeight(90);
            edit->setTabChangesFocus(true);  // one entry a line: Tab moves on
            field = edit;
            break;
        }
    }
    field->setObjectName(QLatin1String(setting.name));
    field->setToolTip(Text(SettingTooltip(setting)));
    return field;
}

std::string SettingFieldText(const QWidget* field, const TSettingDecl& setting) {
    switch (setting.form) {
        case TSettingForm::Line:
            return static_cast<const QLineEdit*>(field)->text().toStdString();
        case TSettingForm::Choice:
            return static_cast<const QComboBox*>(field)->currentText().toStdString();
        case TSettingForm::List:
            break;
    }
    // Only the list form gets here: its text is taken apart into entries and put together again,
    // so the result is the setting's form of the list and not the raw editor text.
    return SettingText(SettingEntries(static_cast<const QPlainTextEdit*>(field)->toPlainText().toStdString()));
}

void ShowSettingFieldText(QWidget* field, const TSettingDecl& setting, const std::string& text) {
    if (SettingFieldText(field, setting) == text) return;  // leaves the cursor where the user is
    switch (setting.form) {
        case TSettingForm::Line:
            static_cast<QLineEdit*>(field)->setText(Text(text));
            break;
        case TSettingForm::Choice:
            // This box is not editable, so a text that is none of its choices leaves the selection
            // as it was.
            static_cast<QComboBox*>(field)->setCurrentText(Text(text));
            break;
        case TSettingForm::List:
            static_cast<QPlainTextEdit*>(field)->setPlainText(Text(text));
            break;
    }
}

void MarkSettingField(QWidget* field, const TSettingDecl& setting, const std::string& error) {
    // An empty error clears the style sheet and brings the plain tooltip back, so the same call
    // marks and unmarks.
    field->setStyleSheet(error.empty() ? QString() : QStringLiteral("background-color: #f8d0d0;"));
    field->setToolTip(Text(error.empty() ? SettingTooltip(setting) : error + "\n" + SettingTooltip(setting)));
}
