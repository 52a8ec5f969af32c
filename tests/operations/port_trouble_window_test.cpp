// A port that cannot be opened, as the window tells it: the warning
// at start-up, then once why, and the reason in the status line's tool tip.
#include "ui/programmer.h"
#include "ui/form1_fixture.h"
#include "fixed_ports.h"

namespace pagerprog::test {
namespace {

TEST_F(Form1Test, APortThatDoesNotOpenIsNamedAfterTheWarningAndInTheStatusTip) {
    const std::string gone = file_path("ttyGONE");
    FixedPorts ports({gone});
    ProgrammerBackends backends;
    backends.port_list = &ports;
    form = std::make_unique<Form1>(LinkKind::Usb, &sink, &dialogs);
    auto programmer = std::make_unique<Programmer>(*form, backends);
    form->load(app_path());

    ASSERT_EQ(sink.texts(), (std::vector<std::string>{"The Programmed Board is not responding!",
                                                      gone + ": no such device"}));
    EXPECT_EQ(sink.shown[0].icon, MessageSink::Icon::Warning);
    EXPECT_EQ(form->widget("lblMsg")->toolTip().toStdString(), gone + ": no such device");

    // The monitor's ticks keep the reason without saying it again.
    QMetaObject::invokeMethod(&form->timer1(), "timeout");
    EXPECT_EQ(sink.shown.size(), 2u);
    EXPECT_EQ(form->widget("lblMsg")->toolTip().toStdString(), gone + ": no such device");
    programmer.reset();
}

}  // namespace
}  // namespace pagerprog::test
