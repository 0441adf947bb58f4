#pragma once
// The members of the object model as they cross IDispatch: one list per class of object,
// under the host's names, read by both sides. The client calls by these names (and caches
// the DISPIDs the callee gives); the server answers them with DISPIDs in list order from
// 1, so that a member one side has and the other lacks cannot be written.
//
// Kinds: Get (property read, may take arguments: Cells(1, 2)), Put (property write),
// Method. Collections and Range also answer DISPID_VALUE (their default member).
#include <cstdint>

namespace excel::win32::members {

enum Kind : unsigned { Get = 1, Put = 2, Method = 4, GetPut = Get | Put };

struct Member {
    const char16_t* name;
    unsigned kinds;
    long id;  // the server's DISPID
};

// M(name, kinds) for every member, C(class, list) for every class.
#define TV_MODEL_Application(M)                                                                              \
    M(Version, Get) M(ActiveWorkbook, Get) M(ActiveSheet, Get) M(ActiveCell, Get) M(Selection, Get)         \
    M(Cells, Get) M(Range, Get) M(Intersect, Method) M(Workbooks, Get) M(Sheets, Get) M(Worksheets, Get)    \
    M(WorksheetFunction, Get) M(AddIns, Get) M(COMAddIns, Get) M(CommandBars, Get) M(AutoCorrect, Get)      \
    M(DisplayAlerts, GetPut) M(ScreenUpdating, GetPut) M(EnableEvents, GetPut) M(EnableCancelKey, GetPut)   \
    M(Calculation, GetPut) M(CutCopyMode, GetPut) M(StatusBar, GetPut)
#define TV_MODEL_Workbooks(M) M(Count, Get) M(Item, Get) M(Add, Method) M(Open, Method)
#define TV_MODEL_Workbook(M)                                                                                 \
    M(Name, Get) M(FullName, Get) M(ActiveSheet, Get) M(Worksheets, Get) M(Sheets, Get) M(Activate, Method) \
    M(Close, Method) M(IsAddin, Get) M(Title, Get)
#define TV_MODEL_Sheets(M) M(Count, Get) M(Item, Get)
// A chart sheet; a worksheet has these and its own.
#define TV_MODEL_Sheet(M)                                                                                    \
    M(Type, Get) M(Name, GetPut) M(Visible, GetPut) M(Delete, Method) M(Copy, Method) M(Activate, Method)   \
    M(Select, Method) M(Index, Get) M(Parent, Get) M(ProtectContents, Get)
#define TV_MODEL_Worksheet(M)                                                                                \
    TV_MODEL_Sheet(M) M(UsedRange, Get) M(Cells, Get) M(Range, Get) M(Rows, Get) M(Columns, Get)           \
    M(Evaluate, Method) M(Shapes, Get) M(DrawingObjects, Method) M(Pictures, Method)                        \
    M(ChartObjects, Method) M(Comments, Get)
#define TV_MODEL_Areas(M) M(Count, Get) M(Item, Get)
#define TV_MODEL_Range(M)                                                                                    \
    M(Worksheet, Get) M(Value, GetPut) M(Text, Get) M(Formula, GetPut) M(HasFormula, Get)                   \
    M(NumberFormat, GetPut) M(Count, Get) M(Address, Get) M(Cells, Get) M(Item, Get) M(Rows, Get)           \
    M(Columns, Get) M(Row, Get) M(Column, Get) M(EntireRow, Get) M(EntireColumn, Get) M(Offset, Get)        \
    M(Resize, Get) M(End, Get) M(Areas, Get) M(SpecialCells, Method) M(Delete, Method)                      \
    M(ClearContents, Method) M(ClearComments, Method) M(Find, Method) M(Interior, Get) M(Copy, Method)      \
    M(PasteSpecial, Method) M(Select, Method) M(Activate, Method) M(Validation, Get) M(Comment, Get)
#define TV_MODEL_Interior(M) M(ColorIndex, GetPut)
#define TV_MODEL_Validation(M)                                                                               \
    M(Delete, Method) M(Add, Method) M(Type, Get) M(AlertStyle, GetPut) M(Operator, Get) M(Formula1, Get)   \
    M(IgnoreBlank, GetPut) M(InCellDropdown, GetPut) M(InputTitle, GetPut) M(ErrorTitle, GetPut)            \
    M(InputMessage, GetPut) M(ErrorMessage, GetPut) M(ShowInput, GetPut) M(ShowError, GetPut)
#define TV_MODEL_Shapes(M) M(Count, Get) M(Item, Get)
#define TV_MODEL_Shape(M)                                                                                    \
    M(Type, Get) M(Name, Get) M(TextFrame, Get) M(GroupItems, Get) M(TextEffect, Get) M(Delete, Method)
#define TV_MODEL_GroupShapes(M) M(Count, Get) M(Item, Get)
#define TV_MODEL_TextFrame(M) M(Characters, Method)
#define TV_MODEL_Characters(M) M(Text, GetPut)
#define TV_MODEL_TextEffectFormat(M) M(Text, Get)
#define TV_MODEL_DrawingObjects(M) M(Count, Get) M(Delete, Method)
#define TV_MODEL_Comments(M) M(Count, Get) M(Item, Method)
#define TV_MODEL_Comment(M) M(Text, Method) M(Delete, Method)
#define TV_MODEL_WorksheetFunction(M) M(CountA, Method) M(CountIf, Method) M(Trim, Method) M(Clean, Method)
#define TV_MODEL_AddIns(M) M(Count, Get) M(Item, Get) M(Add, Method)
#define TV_MODEL_AddIn(M) M(Name, Get) M(Title, Get) M(FullName, Get) M(Installed, GetPut)
#define TV_MODEL_AutoCorrect(M) M(ReplaceText, GetPut)
// Office's objects that the application hands out.
#define TV_MODEL_CommandBars(M) M(Count, Get) M(Item, Get) M(FindControl, Method) M(ActiveMenuBar, Get)
#define TV_MODEL_CommandBar(M)                                                                               \
    M(Name, Get) M(Index, Get) M(Visible, GetPut) M(Enabled, GetPut) M(Controls, Get) M(FindControl, Method)
#define TV_MODEL_CommandBarControls(M) M(Count, Get) M(Item, Get) M(Add, Method)
// Buttons and pop-ups alike: a member the control's kind lacks raises 438.
#define TV_MODEL_CommandBarControl(M)                                                                        \
    M(Type, Get) M(Id, Get) M(Caption, GetPut) M(Tag, GetPut) M(Parameter, GetPut) M(TooltipText, GetPut)   \
    M(OnAction, GetPut) M(Visible, GetPut) M(Enabled, GetPut) M(BeginGroup, GetPut) M(Index, Get)           \
    M(Parent, Get) M(Delete, Method) M(FaceId, GetPut) M(Style, GetPut) M(Execute, Method) M(Controls, Get)
#define TV_MODEL_COMAddIns(M) M(Count, Get) M(Item, Method) M(Update, Method)
#define TV_MODEL_COMAddIn(M)                                                                                 \
    M(ProgId, Get) M(Guid, Get) M(Description, GetPut) M(Connect, GetPut) M(Object, GetPut)

#define TV_MODEL_CLASSES(C)                                                                                  \
    C(Application) C(Workbooks) C(Workbook) C(Sheets) C(Sheet) C(Worksheet) C(Areas) C(Range) C(Interior)   \
    C(Validation) C(Shapes) C(Shape) C(GroupShapes) C(TextFrame) C(Characters) C(TextEffectFormat)         \
    C(DrawingObjects) C(Comments) C(Comment) C(WorksheetFunction) C(AddIns) C(AddIn) C(AutoCorrect)         \
    C(CommandBars) C(CommandBar) C(CommandBarControls) C(CommandBarControl) C(COMAddIns) C(COMAddIn)

// One namespace per class: its members as constants (members::Range::Value), their
// number, and all of them in order.
#define TV_MODEL_ENUM(name, kinds) name##_,
#define TV_MODEL_CONST(name, kinds) inline constexpr Member name{u"" #name, kinds, name##_};
#define TV_MODEL_ENTRY(name, kinds) name,
#define TV_MODEL_NAMESPACE(cls)                                                            \
    namespace cls {                                                                        \
    enum : long { first_ = 0, TV_MODEL_##cls(TV_MODEL_ENUM) end_ };                        \
    TV_MODEL_##cls(TV_MODEL_CONST) inline constexpr long count = end_ - 1;                 \
    inline constexpr Member all[] = {TV_MODEL_##cls(TV_MODEL_ENTRY)};                      \
    }
TV_MODEL_CLASSES(TV_MODEL_NAMESPACE)
#undef TV_MODEL_NAMESPACE
#undef TV_MODEL_ENTRY
#undef TV_MODEL_CONST
#undef TV_MODEL_ENUM

}  // namespace excel::win32::members
