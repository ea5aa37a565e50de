#include "app/about_dialogs.h"
#include "app/cli_info.h"
#include "app/main_window.h"
#include "app/panel_button.h"
#include "app/settings_dialog.h"
#include "app/window_status.h"
#include "chart/trend_chart.h"
#include "results/result_store.h"
#include "results/ui/results_actions.h"
#include "sim/sim_cable.h"
#include "tests/test_app.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The meter shows `value`: its frame as the cable hands it over, then a report without bytes.
void show(TFrmTest& w, const char* value) {
    std::vector<QByteArray> reports =
        sim::cableReports(sim::frameBytes(sim::MeterDisplay::insulation(value, u"M\u03A9", 500)));
    reports.push_back(sim::idleReport());
    for (const QByteArray& r : reports)
        w.chain().Read380(0, reinterpret_cast<const quint8*>(r.constData()), quint16(r.size()));
}

// Settings in a file of the test's own.
std::unique_ptr<QSettings> settingsIn(const QTemporaryDir& dir) {
    return std::make_unique<QSettings>(dir.filePath(QStringLiteral("z.conf")),
                                       QSettings::IniFormat);
}

QStringList captions(QMenu* menu) {
    QStringList c;
    for (QAction* a : menu->actions())
        c << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return c;
}

TEST(WindowMenus, RecordResultsAndHelpAsADesktopProgramHasThem) {
    app();
    TFrmTest w;
    const QList<QAction*> top = w.menuBar()->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), u"Record");
    EXPECT_EQ(top[1]->text(), u"Results");
    EXPECT_EQ(top[2]->text(), u"Help");
    EXPECT_EQ(captions(top[0]->menu()), (QStringList{" RecordSet", "-", "Settings..."}));
    EXPECT_EQ(captions(w.RecSet),
              QStringList({"1000", "5000", "10000", "50000", "100000", "Limitless"}));
    EXPECT_EQ(captions(w.helpMenu),
              (QStringList{"Contents", "Command-Line Modes...", "-", "About Z4072"}));
    EXPECT_EQ(w.helpMenu->actions()[0], w.HELP1);
    EXPECT_EQ(w.HELP1->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(w.actions().contains(w.HELP1)) << "F1 works while the menu is closed";
    // Choosing another limit unticks the previous one.
    w.set1k->trigger();
    EXPECT_TRUE(w.set1k->isChecked());
    EXPECT_FALSE(w.set10k->isChecked());

    // SetFeature stands with CONNECT and EXIT and says what it does.
    EXPECT_EQ(w.SetFeature->y(), w.Panel2->y());
    EXPECT_EQ(w.SetFeature->geometry().right() + 4, w.Panel2->x());
    EXPECT_TRUE(w.SetFeature->toolTip().contains(u"feature report"));
}

// The command-line modes as --help lists them, from the one table of modes.
TEST(WindowMenus, CommandLineModesShowWhatHelpPrints) {
    app();
    TFrmTest w;
    w.commandLine->trigger();
    ASSERT_NE(w.commandLineDialog, nullptr);
    EXPECT_TRUE(w.commandLineDialog->isVisible());
    auto* text = w.commandLineDialog->findChild<QPlainTextEdit*>(QStringLiteral("modes"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().trimmed().toStdString(), cli::helpText().trimmed().toStdString());
    EXPECT_TRUE(text->toPlainText().contains(u"z4072 record OUT"));
    EXPECT_TRUE(text->isReadOnly());
    w.commandLineDialog->close();
}

TEST(WindowMenus, AboutSaysTheVersionLicenceQtAndWhereEverythingIsKept) {
    app();
    QTemporaryDir dir;
    TFrmTest w;
    w.keepSettings(settingsIn(dir));
    w.keepJournal(dir.filePath(QStringLiteral("state")));
    w.settingsStore().setValue(SettingsDialog::kDatabase,
                               QStringLiteral("postgresql://tech:secret@server/plant"));
    w.about->trigger();
    ASSERT_NE(w.aboutDialog, nullptr);
    EXPECT_TRUE(w.aboutDialog->isVisible());
    const QString text = w.aboutDialog->findChild<QLabel*>(QStringLiteral("aboutText"))->text();
    for (const QString& part :
         {QStringLiteral("Z4072 " Z4072_VERSION), QStringLiteral("GNU General Public License"),
          QStringLiteral("version 3"), QStringLiteral("Built with Qt " QT_VERSION_STR),
          QString(QStringLiteral("running on Qt ") + QString::fromLatin1(qVersion())),
          dir.filePath(QStringLiteral("state")), dir.filePath(QStringLiteral("z.conf")),
          QStringLiteral("postgresql://tech@server/plant"), w.Chtshow->pictureFolder()})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u"secret")) << "never a password";
    EXPECT_TRUE(text.contains(u"made with the first reading")) << "no journal yet";

    // The default database, and this run's journal once it holds a reading.
    w.settingsStore().remove(SettingsDialog::kDatabase);
    w.chain().setPauseDuration(0);
    show(w, "1.0");
    ASSERT_EQ(w.cds1->rowCount(), 1);
    const KeptPlaces kept = w.keptPlaces();
    EXPECT_EQ(kept.database, ResultStore::defaultFile());
    ASSERT_FALSE(kept.journal.isEmpty());
    EXPECT_TRUE(QFile::exists(kept.journal));
    EXPECT_TRUE(aboutText(kept).contains(kept.journal));
    w.setLeavePrompt([](int) { return TFrmTest::LeaveAnswer::Discard; });
}

// The help's contents name every page, and no page says the readings are lost between runs.
TEST(WindowMenus, TheHelpContentsListEveryPage) {
    app();
    QFile f(QCoreApplication::applicationDirPath() + QStringLiteral("/kr380.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    const qsizetype listEnd = html.indexOf(u"</ol>");
    ASSERT_GT(listEnd, 0);
    const QString contents = html.left(listEnd);
    static const QRegularExpression heading(QStringLiteral("<h[23] id=\"([a-z-]+)\""));
    int pages = 0;
    for (const QRegularExpressionMatch& m : heading.globalMatch(html)) {
        if (m.captured(1) == u"contents")
            continue;
        ++pages;
        EXPECT_TRUE(contents.contains(u"href=\"#" + m.captured(1) + u'"'))
            << m.captured(1).toStdString();
    }
    EXPECT_GT(pages, 12);
    const QString flat = html.simplified();
    for (const char* wrong : {"not kept between runs", "keeps nothing between runs"})
        EXPECT_FALSE(flat.contains(QLatin1String(wrong), Qt::CaseInsensitive)) << wrong;
}

// What the help shows as typed or printed is what the README shows.
TEST(WindowMenus, TheHelpsExamplesAreTheReadmes) {
    app();
    QFile help(QCoreApplication::applicationDirPath() + QStringLiteral("/kr380.html"));
    QFile readme(QStringLiteral(Z4072_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(help.readAll());
    const QStringList guide = QString::fromUtf8(readme.readAll()).split(u'\n');
    static const QRegularExpression pre(QStringLiteral("<pre>(.*?)</pre>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    int lines = 0;
    for (const QRegularExpressionMatch& m : pre.globalMatch(html)) {
        QString text = m.captured(1);
        text.replace(QStringLiteral("&Omega;"), QStringLiteral("\u03A9"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        for (const QString& line : text.split(u'\n')) {
            ++lines;
            EXPECT_TRUE(guide.contains(line)) << line.toStdString();
        }
    }
    EXPECT_GE(lines, 6);
}

// Settings: what is kept, checked before it is kept, and found again.
TEST(SettingsDialogTest, KeepsTheInstrumentAndTheDatabaseOnceEveryFieldIsRight) {
    app();
    QTemporaryDir dir;
    TFrmTest w;
    w.keepSettings(settingsIn(dir));
    w.settingsAction->trigger();
    SettingsDialog* d = w.settingsDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->model->text(), u"KR740") << "the default model";
    EXPECT_EQ(d->serial->text(), u"");
    EXPECT_EQ(d->calibrationDue->text(), u"");
    EXPECT_EQ(d->databaseUrl->text(), u"");
    EXPECT_EQ(d->databaseUrl->placeholderText(),
              QDir::toNativeSeparators(ResultStore::defaultFile()));

    d->serial->setText(QStringLiteral(" SN 4711 "));
    d->databaseUrl->setText(dir.filePath(QStringLiteral("team.sqlite")));
    for (const char* wrong : {"2027-02-30", "31.03.2027", "2027-3-31", "27-03-31", "soon"}) {
        d->calibrationDue->setText(QString::fromLatin1(wrong));
        d->buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(d->isVisible()) << wrong;
        EXPECT_FALSE(d->problem->isHidden()) << wrong;
        EXPECT_TRUE(d->problem->text().contains(QString::fromLatin1(wrong))) << wrong;
    }
    EXPECT_FALSE(w.settingsStore().contains(QStringLiteral("instrument/serial")))
        << "nothing kept while a field is wrong";
    d->calibrationDue->setText(QStringLiteral("2027-03-31"));
    EXPECT_TRUE(d->problem->isHidden()) << "the error goes once the field is right";
    d->buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(d->isVisible());

    const Instrument kept = instrumentOf(w.settingsStore());
    EXPECT_EQ(kept.model, u"KR740");
    EXPECT_EQ(kept.serial, u"SN 4711");
    EXPECT_EQ(kept.calibrationDue, QDate(2027, 3, 31));
    EXPECT_EQ(w.settingsStore().value(SettingsDialog::kDatabase).toString(),
              dir.filePath(QStringLiteral("team.sqlite")));
}

TEST(SettingsDialogTest, FindsWhatWasKeptAndCancelKeepsNothing) {
    app();
    QTemporaryDir dir;
    {
        const auto s = settingsIn(dir);
        keepInstrument(*s,
                       {QStringLiteral("KR740"), QStringLiteral("SN 4711"), QDate(2027, 3, 31)});
        s->setValue(SettingsDialog::kDatabase, dir.filePath(QStringLiteral("team.sqlite")));
    }
    // Found again in the next run's dialog; Cancel keeps nothing of what was typed; an empty
    // database is the default one, and an empty date none.
    TFrmTest next;
    next.keepSettings(settingsIn(dir));
    next.settingsAction->trigger();
    SettingsDialog* d = next.settingsDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->serial->text(), u"SN 4711");
    EXPECT_EQ(d->calibrationDue->text(), u"2027-03-31");
    EXPECT_EQ(d->databaseUrl->text(), dir.filePath(QStringLiteral("team.sqlite")));
    d->serial->setText(QStringLiteral("other"));
    d->buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(instrumentOf(next.settingsStore()).serial, u"SN 4711");
    next.settingsAction->trigger();
    d = next.settingsDialog;
    d->model->clear();
    d->calibrationDue->clear();
    d->databaseUrl->setText(QStringLiteral("  "));
    d->buttons->button(QDialogButtonBox::Ok)->click();
    const Instrument after = instrumentOf(next.settingsStore());
    EXPECT_EQ(after.model, u"KR740");
    EXPECT_FALSE(after.calibrationDue.isValid());
    EXPECT_FALSE(next.settingsStore().contains(SettingsDialog::kDatabase));
}

// The status bar at every moment: the link and what to do, the table's readings and how many
// are not saved, where a save or a result went.
struct StatusWindow {
    StatusWindow() {
        app();
        QLocale::setDefault(QLocale::c());
        platform = std::make_shared<SimHidPlatform>();
        cable = platform->plug(sim::cableDeviceSpec(), false);
        cable->setReportSource(std::make_shared<sim::SimCable>(
            [](double) -> std::optional<sim::MeterDisplay> { return std::nullopt; }));
        w = std::make_unique<TFrmTest>(nullptr, platform);
        w->chain().setPauseDuration(0);
        w->cable().setMessageBox([](const QString&) {});
        w->setLeavePrompt([](int) { return TFrmTest::LeaveAnswer::Discard; });
        RecordControls::Prompts p;
        p.saveFileName = [this] { return saveAs; };
        p.openFileName = [this] { return saveAs; };
        p.tell = [](const TableFileMessage&) {};
        w->recordControls().setPrompts(p);
    }
    ~StatusWindow() { QLocale::setDefault(QLocale::system()); }
    QString link() const { return w->status->link->text(); }
    void idle(int reports) {
        const QByteArray r = sim::idleReport();
        for (int i = 0; i < reports; ++i)
            w->chain().Read380(0, reinterpret_cast<const quint8*>(r.constData()),
                               quint16(r.size()));
    }
    void reading(const char* value) { show(*w, value); }

    std::shared_ptr<SimHidPlatform> platform;
    std::shared_ptr<SimHidDevice> cable;
    std::unique_ptr<TFrmTest> w;
    QString saveAs;
};

TEST(WindowStatusBar, SaysTheLinkAndWhatToDo) {
    StatusWindow s;
    EXPECT_EQ(s.link(), u"Not connected: click CONNECT to read the meter through USB to Serial");
    s.w->Panel2Click();
    const QString path = s.w->cable().ConnectedDevice()->PnPInfo().DevicePath();
    EXPECT_EQ(s.link(), u"Connected to USB to Serial at " + path);
    // A meter that sends nothing: said long before the watch gives up, at its next look.
    s.idle(WindowStatus::kQuietReports);
    timeOut(*s.w->ConTimer);
    EXPECT_TRUE(s.link().startsWith(u"Connected to USB to Serial at " + path +
                                    u", but the meter sends nothing"))
        << s.link().toStdString();
    s.reading("1.0");
    timeOut(*s.w->ConTimer);
    EXPECT_EQ(s.link(), u"Connected to USB to Serial at " + path);
    s.idle(CableConnection::kSilentReports);
    for (int tick = 0; tick < 3; ++tick)
        timeOut(*s.w->ConTimer);
    EXPECT_EQ(s.link(), u"The meter is silent: switch it on and set it to send, then click "
                        u"CONNECT");
    // The cable goes: what to do is to plug it in.
    s.platform->unplug(s.cable, true);
    ASSERT_TRUE(runUntil([&] { return s.w->cable().DevListBox.Count() == 0; }));
    timeOut(*s.w->ConTimer);
    EXPECT_EQ(s.link(), u"Not connected: plug in the USB to Serial cable, then click CONNECT");
}

TEST(WindowStatusBar, CountsTheReadingsAndTheUnsavedAndSaysWhereTheyWent) {
    StatusWindow s;
    QTemporaryDir dir;
    const QLabel* table = s.w->status->table;
    EXPECT_EQ(table->text(), u"0 readings");
    s.w->Panel2Click();
    s.reading("1.0");
    EXPECT_EQ(table->text(), u"1 reading, 1 not saved");
    s.reading("2.0");
    s.reading("3.0");
    EXPECT_EQ(table->text(), u"3 readings, 3 not saved");
    s.saveAs = dir.filePath(QStringLiteral("day.xls"));
    s.w->SpeedButton1->click();
    EXPECT_EQ(table->text(), u"3 readings");
    EXPECT_EQ(s.w->status->event->text(),
              u"Table saved to " + QDir::toNativeSeparators(s.saveAs) + u" (3 readings)");
    s.reading("4.0");
    s.w->SpeedButton3->click(); // the text file's rows are added
    EXPECT_EQ(table->text(), u"7 readings, 1 not saved");
    EXPECT_EQ(s.w->status->event->text(), u"3 readings from " + QDir::toNativeSeparators(s.saveAs));
    // The results' menu says where a result went; the window's status bar shows it.
    Q_EMIT s.w->results->resultSaved(17, QStringLiteral("/data/results.sqlite"));
    EXPECT_EQ(s.w->status->event->text(), u"Test result 17 saved to /data/results.sqlite");
    s.w->recordControls().setPrompts({{}, {}, {}, [] { return true; }, {}});
    s.w->SpeedButton2->click();
    EXPECT_EQ(table->text(), u"0 readings");
}

TEST(WindowStatusBar, WithoutACableSaysToPlugItIn) {
    app();
    TFrmTest w; // the system's HID layer: this machine has no cable
    EXPECT_EQ(w.status->link->text(),
              u"Not connected: plug in the USB to Serial cable, then click CONNECT");
    EXPECT_EQ(WindowStatus::tableText(12345, 12), u"12,345 readings, 12 not saved");
}

} // namespace
