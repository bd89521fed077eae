#pragma once
#include "data/notices.h"

#include <initializer_list>

class Connection;
class ReferenceList;

// Where the list stands after it has read its rows again.
enum class AfterReread {
    FirstRow, // as a fresh read stands
    SameRow,  // on the record number it stood on (when there are rows)
};

// Keeps a book list's rows current: after a committed write to any of the books it shows, the
// list's dataset (a shared one of the data module) is read again. A closed dataset is left
// closed: it reads the rows when it opens.
void rereadOnChange(ReferenceList& list, Connection& connection, std::initializer_list<Change::Kind> books,
                    AfterReread after = AfterReread::FirstRow);
