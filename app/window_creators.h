#pragma once
#include <span>

class Forms;
class QWidget;

// Each folder creates its own windows: given a window number (18 for TForm18) the folder's creator
// makes that window, stores it in the registry's pointer and returns it, or returns nullptr when the
// number is not one of its windows. The registry calls them in the fixed start-up order.
using WindowCreator = QWidget* (*)(Forms& forms, int number);

QWidget* createShiftWindow(Forms& forms, int number);      // shift/windows.cpp
QWidget* createRefbooksWindow(Forms& forms, int number);   // refbooks/windows.cpp
QWidget* createTimesheetsWindow(Forms& forms, int number); // timesheets/windows.cpp
QWidget* createReportsWindow(Forms& forms, int number);    // reports/windows.cpp
QWidget* createHistoryWindow(Forms& forms, int number);    // history/windows.cpp
QWidget* createChecksWindow(Forms& forms, int number);     // checks/windows.cpp
QWidget* createClosingWindow(Forms& forms, int number);    // closing/windows.cpp
QWidget* createShiftCopyWindow(Forms& forms, int number);  // shiftcopy/windows.cpp
QWidget* createCrewWindow(Forms& forms, int number);       // crew/windows.cpp
QWidget* createUsersWindow(Forms& forms, int number);      // users/windows.cpp

inline std::span<const WindowCreator> windowCreators() {
    static constexpr WindowCreator creators[] = {
        createShiftWindow,  createRefbooksWindow, createTimesheetsWindow, createReportsWindow, createHistoryWindow,
        createChecksWindow, createClosingWindow,  createShiftCopyWindow,  createCrewWindow,    createUsersWindow};
    return creators;
}
