#pragma once
// The desktop's style, except that the menu bar's extension button (the
// ">>" shown only when the menus do not fit) gets its picture when it is
// first drawn. Asking for that picture makes Qt load every image-format
// plug-in to read one PNG; a maximized window never shows the button, so
// every start-up paid for plug-ins it never used.

#include <QProxyStyle>

class QApplication;

namespace pagerprog {

class DeferredIconStyle final : public QProxyStyle {
public:
    // Over the style named `base_key` (as QStyleFactory knows it).
    explicit DeferredIconStyle(const QString& base_key);
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Puts the application's own style (the desktop's, or the one -style or
// QT_STYLE_OVERRIDE chose) under a DeferredIconStyle; before any window.
void defer_style_icons(QApplication& app);

}  // namespace pagerprog
