/*
 * Maps a typed login code to a role and a role to the caption used in the change history. Codes
 * are trimmed and then compared exactly, including letter case.
 */
#include "app/access.h"

Role roleForCode(const QString& typed) {
    const QString c = typed.trimmed();
    // Two different codes both give Administrator. A code that matches none gives Role::None,
    // whose caption is an empty string.
    if (c == QLatin1String(AccessCodes::kAdministrator) || c == QLatin1String(AccessCodes::kAdministrator2))
        return Role::Administrator;
    if (c == QLatin1String(AccessCodes::kPlanner))
        return Role::Planner;
    if (c == QLatin1String(AccessCodes::kForeman))
        return Role::Foreman;
    if (c == QLatin1String(AccessCodes::kWarehouse))
        return Role::Warehouse;
    return Role::None;
}

QString roleCaption(Role role) {
    switch (role) {
    case Role::Administrator: return QStringLiteral("Администратор");
    case Role::Planner: return QStringLiteral("Плановик");
    case Role::Foreman: return QStringLiteral("Бригадир");
    case Role::Warehouse: return QStringLiteral("Кладовщик");
    case Role::None: break;
    }
    return {};
}
