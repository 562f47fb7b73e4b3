#pragma once
// The download window: fetches compressed production files for a list of
// harvesters and a date range from the production-data FTP server, unpacks
// them into a folder and shows the log of the run.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

public slots:
    void Button1Click();  // "Ladda ner filer"
    void Button3Click();  // "Välj mapp ..."

protected:
    // Every way of closing (close box, Esc) passes here: the settings are saved.
    void done(int result) override;

private:
    void BuildLayout();
    void RestoreSettings();
    void SaveSettings();

    QLineEdit* edtFtpServer = nullptr;  // the setting "FtpServer": "host" or "host:port"
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtDestination = nullptr;
    QPushButton* Button3 = nullptr;
    QComboBox* cmbbxFileType = nullptr;
    QDateEdit* DatePickStart = nullptr;
    QDateEdit* DatePickEnd = nullptr;
    QCheckBox* chkbxRequireEncryption = nullptr;
    QCheckBox* chkbxSkipExisting = nullptr;  // "Skip files already unpacked"; the setting "SkipExisting"
    QSpinBox* spnMaxUnpackedMB = nullptr;
    QPlainTextEdit* MemoSdcGpx = nullptr;
    QPlainTextEdit* MemoLogg = nullptr;
    QPushButton* Button1 = nullptr;

    bool running_ = false;

    friend class TFormListener;
};
