#pragma once
// The window's field of a setting of the settings catalogue: a line edit, a
// drop-down list or a list editor, named as the setting and with its tooltip.

#include <string>

class QWidget;
struct TSettingDecl;

QWidget* CreateSettingField(const TSettingDecl& setting);
// The setting's text as the field holds it.
std::string SettingFieldText(const QWidget* field, const TSettingDecl& setting);
void ShowSettingFieldText(QWidget* field, const TSettingDecl& setting, const std::string& text);
// Marks a field whose text the setting cannot read, with the reason as its
// tooltip.
void MarkSettingField(QWidget* field, const TSettingDecl& setting, const std::string& error);
