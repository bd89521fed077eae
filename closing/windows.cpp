#include "app/busy_work.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/services.h"
#include "app/window_creators.h"
#include "checks/month_checks.h"
#include "closing/month_close.h"
#include "closing/month_close_window.h"

namespace {

// A month is paid from what it holds when it closes: its checks run first, and what they find is
// shown with the choice to close anyway or to go and mend it.
bool checkedBeforeClose(Forms& f, int year, int month) {
    std::vector<Finding> findings;
    {
        const BusyCursor busy;
        findings = checkMonth(f.DataModule6->ADO_DB, year, month);
    }
    if (findings.empty())
        return true;
    return f.services.messenger.question(
        QStringLiteral("Проверка месяца %1 нашла замечания (%2):\n\n%3\n\nПодробно — \"Табель\" → \"Проверка "
                       "месяца\".\nЗакрыть месяц всё равно?")
            .arg(monthLabel(year, month))
            .arg(findings.size())
            .arg(findingsSummary(findings)),
        QStringLiteral("Закрытие месяца"));
}

} // namespace

QWidget* createClosingWindow(Forms& f, int number) {
    switch (number) {
    case 32: {
        auto* w = new TForm32(f);
        w->beforeClose = [&f](int year, int month) { return checkedBeforeClose(f, year, month); };
        return f.Form32 = w;
    }
    default: return nullptr;
    }
}
