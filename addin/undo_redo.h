#pragma once
// One-level undo of the add-in's own: before a tool run the active sheet is copied to a
// hidden sheet "<name>_Undo" of the same workbook; Undo swaps the changed sheet with it (the
// changed one becomes the hidden "<name>_Redo"), Redo swaps them back.
//
// Only hidden sheets of exactly those names are deleted or swapped: a visible sheet that a
// user happens to call "Data_Undo" is never touched.
#include <string>

#include "platform/excel/excel.h"

namespace GlobalVariableAndFunctions {

// Longest sheet name that still leaves room for "_Undo" within the host's 31 characters.
constexpr std::size_t kMaxSnapshotSheetName = 26;

// The messages YES shows when a snapshot cannot be made (nothing is changed then).
extern const char16_t* const kSnapshotNameTooLong;
extern const char16_t* const kSnapshotNameTaken;  // "%s" is replaced by the snapshot's name
extern const char16_t* const kSnapshotFailed;

// Copies the active sheet to a hidden "<name>_Undo" placed before it, replacing the sheet's
// older snapshot. When it cannot (a name longer than 26 characters, the snapshot name taken by
// another sheet, a failing host call) it throws com::Error whose description is the message
// for the user, after removing any half-made copy. A refused snapshot (name too long or taken)
// changes nothing at all, the older snapshot included.
// The host's calculation, screen updating and alerts are switched back on in every case.
void saveUndoSnapshot();

// Swap the active sheet with its hidden "_Undo" (undo) or "_Redo" (redo) sheet. True when they
// swapped; false when there was nothing to swap (the sheet is only activated again). A host
// failure goes to the caller (com::Error) after a half-done rename has been put back.
bool undoLastAction();
bool redoLastAction();

// The ribbon's Undo/Redo flags, then asks the ribbon to query both buttons again.
void setUndoRedoState(bool undo, bool redo);

// True for the add-in's own snapshot sheets: hidden worksheets named "<sheet>_Undo" or
// "<sheet>_Redo". Tools that count or change all sheets pass over them. Never throws: a sheet
// that cannot be read is taken as no snapshot.
bool isSnapshotSheet(const excel::SheetPtr& sheet);

}  // namespace GlobalVariableAndFunctions
