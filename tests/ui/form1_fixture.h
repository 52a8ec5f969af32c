#pragma once
// A started main window on the offscreen platform, with a recording message
// sink and scripted file dialogs, and helpers that act as a technician does:
// real clicks, keys and focus changes on the real widgets.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/form1.h"

namespace pagerprog::test {

class RecordingSink final : public MessageSink {
public:
    struct Shown {
        std::string text;
        Icon icon;
        std::string details = {};
    };
    void message(std::string_view text, Icon icon) override { shown.push_back({std::string(text), icon}); }
    void detailed_message(std::string_view text, Icon icon, std::string_view details) override {
        shown.push_back({std::string(text), icon, std::string(details)});
    }
    bool ask_yes_no(std::string_view text) override {
        questions.emplace_back(text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const Shown& s : shown) all.push_back(s.text);
        return all;
    }

    std::vector<Shown> shown;
    std::vector<std::string> questions;
    std::deque<bool> answers;
};

// A sound output that keeps what it is given to play: the window's tests
// never reach the machine's sound card (nor its sound library).
class RecordingSound final : public SoundOutput {
public:
    std::optional<std::string> unavailable() const override { return why_not; }
    std::optional<std::string> play(std::vector<std::int16_t> samples, int sample_rate) override {
        played.push_back(std::move(samples));
        rate = sample_rate;
        return why_not;
    }
    std::optional<std::string> why_not;
    std::vector<std::vector<std::int16_t>> played;
    int rate = 0;
};

// Each dialog hands out the next scripted answer (nothing = Cancel) and
// remembers the folder it was started in.
class ScriptedDialogs final : public FileDialogs {
public:
    std::optional<std::string> choose_file_to_open(const std::string& folder) override { return next(opens, folder); }
    std::optional<std::string> choose_file_to_save(const std::string& folder) override { return next(saves, folder); }

    std::deque<std::optional<std::string>> opens;
    std::deque<std::optional<std::string>> saves;
    std::vector<std::string> folders;
    int shown = 0;

private:
    std::optional<std::string> next(std::deque<std::optional<std::string>>& answers, const std::string& folder) {
        ++shown;
        folders.push_back(folder);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(app_dir.isValid()); }

    // Loads and shows a window whose program folder is `app_dir`.
    void start(LinkKind kind = LinkKind::Usb) {
        form = std::make_unique<Form1>(kind, &sink, &dialogs);
        form->set_sound_output(&sound);
        form->model().hooks().run_programming_window = [this](PendingOp op) { programming_runs.push_back(op); };
        form->load(app_path());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    std::string app_path() const { return app_dir.path().toStdString(); }
    std::string file_path(const char* name) const { return app_dir.filePath(QString::fromLatin1(name)).toStdString(); }
    Form1Model& model() { return form->model(); }
    PagerImage& image() { return form->model().pager_image(); }

    template <typename W = QWidget>
    W* get(const char* name) {
        W* w = qobject_cast<W*>(form->widget(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* box(const char* name) { return get<QLineEdit>(name); }
    QCheckBox* check(const char* name) { return get<QCheckBox>(name); }
    QComboBox* list(const char* name) { return get<QComboBox>(name); }
    QString text(const char* name) { return box(name)->text(); }
    QString label(const char* name) { return get<QLabel>(name)->text(); }
    std::string focused() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : ""; }

    void show_page(Page page) {
        if (model().page() != page)
            QTest::mouseClick(get<QPushButton>(page == Page::AlertAndStatus ? "EMoptStatus" : "EMoptCode"),
                              Qt::LeftButton);
        ASSERT_EQ(model().page(), page);
    }
    // Clicks a check box on its indicator.
    void click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
    void click(const char* name) { click(check(name)); }
    // Opens the list, moves to the entry with the arrow keys and takes it with Enter.
    void choose(QComboBox* combo, int position) {
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < position; ++i) QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_FALSE(view->isVisible());
        ASSERT_EQ(combo->currentIndex(), position);
        // The offscreen platform activates the popup only after it has closed;
        // a desktop gives the activation back to the main window.
        QCoreApplication::processEvents();
        for (int i = 0; i < 100 && QApplication::activeWindow() != form.get(); ++i) {
            form->activateWindow();
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(QApplication::activeWindow(), form.get());
    }
    void choose(const char* name, int position) { choose(list(name), position); }
    // Clicks into the box (which may empty it) and types.
    void type_into(const char* name, const QString& typed) {
        QLineEdit* b = box(name);
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(focused(), name);
        type_keys(b, typed);
    }
    // Key by key, also characters beyond ASCII (which QTest::keyClicks cannot type).
    static void type_keys(QWidget* w, const QString& typed) {
        for (const QChar c : typed) {
            if (c.unicode() < 0x80)
                QTest::keyClick(w, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        }
    }
    // Leaves the box the way the technician most often does: Tab to the next control.
    void leave(const char* name) { QTest::keyClick(box(name), Qt::Key_Tab); }
    void press_enter(const char* name) { QTest::keyClick(box(name), Qt::Key_Return); }
    // A key as the keyboard gives it: pressed where the focus is, released
    // where the press has put the focus.
    void key_as_typed(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyPress(QApplication::focusWidget(), key, modifiers);
        QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
    }
    // Types and leaves with Tab.
    void enter(const char* name, const QString& typed) {
        type_into(name, typed);
        leave(name);
    }
    std::string last_message() const { return sink.shown.empty() ? "" : sink.shown.back().text; }

    QTemporaryDir app_dir;
    RecordingSink sink;
    ScriptedDialogs dialogs;
    RecordingSound sound;
    std::vector<PendingOp> programming_runs;
    std::unique_ptr<Form1> form;
};

}  // namespace pagerprog::test
