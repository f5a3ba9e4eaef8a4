#pragma once
// The window shell's services for the Host: native file dialogs, message boxes and opening
// addresses and files with their default programs, all with Qt Widgets.
#include "host/host.hpp"

class QWidget;

namespace harv::host {

// Services whose dialogs are parented to `window` (the main window), which must outlive them.
WindowServices qtWindowServices(QWidget* window);

}  // namespace harv::host
