/*
 * Gives each Outcome kind its enumerator's name as plain text. operator<< in outcome.h writes it,
 * so a test or a log names the kind rather than printing a number.
 */
#include "app/outcome.h"

const char* outcomeName(Outcome::Kind kind) {
    switch (kind) {
    case Outcome::Saved: return "Saved";
    case Outcome::Deleted: return "Deleted";
    case Outcome::Empty: return "Empty";
    case Outcome::Duplicate: return "Duplicate";
    case Outcome::NotFound: return "NotFound";
    case Outcome::InUse: return "InUse";
    case Outcome::InUseByProducts: return "InUseByProducts";
    case Outcome::Reserved: return "Reserved";
    case Outcome::BadNumber: return "BadNumber";
    case Outcome::RejectsOverQuantity: return "RejectsOverQuantity";
    case Outcome::RecordOverDay: return "RecordOverDay";
    case Outcome::DayOverfull: return "DayOverfull";
    case Outcome::MonthClosed: return "MonthClosed";
    case Outcome::Unavailable: return "Unavailable";
    case Outcome::ChangedElsewhere: return "ChangedElsewhere";
    }
    // Reached only for a value outside the listed kinds, such as an integer cast to Kind.
    return "?";
}
