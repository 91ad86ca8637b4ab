/* View interface of the order-entry module: lets an on-screen front end mirror the module's
 * windows with real widgets. The module keeps the whole state of every window (what a person
 * sees and can do) in its own toolkit; through this interface a front end
 *   - learns every window and its controls and menus, each with every property as text,
 *   - is told of each change: a component made or gone, a property changed, a window shown or
 *     hidden, the focus moved, an error shown,
 *   - gives the person's input back: keys, characters, clicks, double clicks, focus, menu
 *     choices, grid cells, window closes,
 *   - answers the module's message boxes and works its modal windows,
 *   - runs the module's timers on the real clock.
 * It sits beside yzinput.h and yzauto.h and changes neither.
 *
 * Changes are delivered in batches: the module notes what changed while it works and hands
 * one batch to the listener when the event is over (at the end of every input function of
 * this interface, of yzview_timers and yzview_flush, and before a box or modal window asks
 * for an answer). A property changed several times in one event comes once, with its value at
 * the end; a component made and gone inside one event never appears. Nothing is read again
 * that did not change.
 *
 * Texts are UTF-8 and valid during the call that hands them out. Functions answering int
 * answer 0 on success and -1 on failure (yzview_last_error() says why). Nothing throws. Every
 * call runs on the thread that calls the module's exports (the module starts no threads). */
#ifndef YZVIEW_H
#define YZVIEW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(YZINPUT_BUILD)
#define YZVIEW_API __attribute__((visibility("default")))
#else
#define YZVIEW_API
#endif

/* A component's number for the life of the component; never reused. 0 is none. */
typedef uint64_t yzview_id;

enum yzview_kind {
  /* A window, control, menu or menu item: id, owner, parent, class_name, name. The events
   * for each of its properties (YZVIEW_CHANGED) follow at once. A parent comes before its
   * children. */
  YZVIEW_CREATED = 1, /* value: the toolkit kind it is drawn as (yzview_kind_names below) */
  YZVIEW_DESTROYED = 2, /* id: the component went (the components it owned go with it, each told) */
  /* id, parent, name = the property, value = its text. Properties are those the module's
   * reflection names (Left, Top, Width, Height, Align, Visible, Enabled, Caption, Text, Font,
   * Color, Items, ItemIndex, Checked, ...). Two more: a data grid's "Rows" (what the grid
   * draws, as JSON: see below) and "Parent" (value: the parent's name; parent: its id). */
  YZVIEW_CHANGED = 3,
  YZVIEW_SHOWN = 4,  /* a window was shown: id; value "modal" for a modal window, else "" */
  YZVIEW_HIDDEN = 5, /* a window was hidden: id */
  YZVIEW_FOCUS = 6,  /* id: the control that has the keyboard focus now (0: none); owner: its window */
  YZVIEW_ERROR = 7   /* the module's error display: name the caption, value the text */
};

/* The toolkit kinds a CREATED event names in its value: Form, Label, Edit (also masked,
 * password and data-aware edits), DateTimePicker, CheckBox, RadioButton, RadioGroup, ComboBox,
 * DBLookupComboBox, ListBox, Button, ToolButton, ToolBar, Panel, GroupBox, PageControl,
 * TabSheet, Shape, Image, ProgressBar, StatusLabel, Splitter, DBGrid, ReportPreview (a report
 * page shown: yzview_page_image), WinControl, Control,
 * MainMenu, PopupMenu, MenuItem. A class of the module (TtwDBEditDD) names the kind it
 * derives from. */

typedef struct yzview_event {
  int kind;
  yzview_id id;
  yzview_id owner;  /* CREATED: the owning component (0: none); FOCUS: the window */
  yzview_id parent; /* the control's parent control; a menu item's parent item, or its menu */
  const char* class_name;
  const char* name;
  const char* value;
} yzview_event;

/* A data grid's "Rows" value, as JSON:
 *   {"top": first record shown (from 1), "row": the current row among those shown (from 0, -1
 *    none), "col": the current column, "columns": [{"title", "width", "visible", "check"}],
 *    "rows": [[{"text", "bg", "fg", "check", "image", "picture"}, ...], ...]}
 * with a cell for every column, colours as 0xRRGGBB whole numbers, "check" -1 for a cell
 * without a check box, else 0 or 1, "image" -1 for none, "picture" the name (or file) of
 * that image in the grid's image list, "" for none. */

typedef void (*yzview_listener)(const yzview_event* events, int count, void* context);

/* Installs the listener (NULL stops listening). The windows open at that moment come at
 * once in a first batch, with every property. The listener only reads: it must not call
 * back into the module (it may queue work for later). */
YZVIEW_API int yzview_listen(yzview_listener listener, void* context);
/* Delivers what changed since the last batch (after a call of yzinput.h, say). */
YZVIEW_API int yzview_flush(void);

/* --- input, as a person gives it ---------------------------------------------------------- */
/* Shift flags: 1 Shift, 2 Alt, 4 Ctrl. Keys are the module's key codes: 8 Backspace, 9 Tab,
 * 13 Enter, 27 Esc, 32 Space, 33/34 PageUp/PageDown, 35 End, 36 Home, 37-40 Left Up Right Down,
 * 45 Insert, 46 Delete, 0x70-0x7B F1-F12, 'A'-'Z' and '0'-'9' by their upper-case code. A key
 * goes to the window's focused control through the window's key stages; the character it
 * types (letters, digits, Space, Enter, ...) follows it. */
YZVIEW_API int yzview_key(yzview_id window, int key, int shift);
/* Characters typed into the window's focused control (from an input method: characters only). */
YZVIEW_API int yzview_type(yzview_id window, const char* text);
YZVIEW_API int yzview_focus(yzview_id control);
YZVIEW_API int yzview_click(yzview_id control);
YZVIEW_API int yzview_dblclick(yzview_id control);
/* The right button: the popup menu of the control (or its nearest parent) opens; its "Open"
 * property turns "True" and the front end shows it. */
YZVIEW_API int yzview_right_click(yzview_id control);
/* The person picks item `index` of a combo box, list box, radio group, or the tab `index` of
 * a page control. */
YZVIEW_API int yzview_select(yzview_id control, int index);
/* A menu item chosen: from an open popup menu (the menu closes first) or a main menu. */
YZVIEW_API int yzview_menu(yzview_id item);
/* An open popup menu closed without a choice. */
YZVIEW_API int yzview_dismiss(yzview_id menu);
/* The arrow of a tool button with a drop-down menu: the menu opens ("Open" turns "True"). */
YZVIEW_API int yzview_dropdown(yzview_id tool_button);
/* A data grid's cell clicked (double: double clicked); row among those shown, from 0. */
YZVIEW_API int yzview_grid_cell(yzview_id grid, int row, int column, int twice);
/* Sets a property from text (a window's Width and Height when the person resizes it). */
YZVIEW_API int yzview_set(yzview_id component, const char* property, const char* value);
/* The person closes the window (a modal window ends with Cancel). */
YZVIEW_API int yzview_close(yzview_id window);

/* --- reading ------------------------------------------------------------------------------- */
/* A property as text (NULL on failure). Meant for checks; the events carry every change. Two
 * more are read here only: a grid's "Rows" painted now, and a lookup combo box's "ListItems"
 * (its list's texts, one a line), which a front end reads when the person opens the list. */
YZVIEW_API const char* yzview_get(yzview_id component, const char* property);
/* The page a report preview shows, at its zoom, as 32-bit premultiplied ARGB pixels in native
 * byte order (rows of `stride` bytes): valid until the next call; NULL without a document. A
 * preview tells "PageIndex" whenever its page or document changed, and "Zoom". */
YZVIEW_API const unsigned char* yzview_page_image(yzview_id preview, int* width, int* height, int* stride);
/* A colour text of the module ("clBtnFace", "$00BBGGRR") as 0xRRGGBB; -1 for none, the
 * default colour, or a text that is no colour. */
YZVIEW_API int32_t yzview_rgb(const char* colour);
/* The component `name` of window `window` ("" the window itself); 0 when none. */
YZVIEW_API yzview_id yzview_find(const char* window, const char* name);

/* --- timers, boxes and modal windows --------------------------------------------------------- */
/* Runs the timers that are due on the real clock and the posted work; answers the
 * milliseconds until the next timer is due (-1: none is running). Call it again then. */
YZVIEW_API int64_t yzview_timers(void);

/* Asked for each message box that has no queued answer: caption, text, icon (0 none, 1 error,
 * 2 warning, 3 information, 4 question), buttons (1 OK, 2 Cancel, 4 Yes, 8 No, added); answers
 * 1 OK, 2 Cancel, 6 Yes or 7 No (0: no answer, the box stays unanswered and ends the action).
 * The batch of changes comes before. */
typedef int (*yzview_box_handler)(const char* caption, const char* text, int icon, unsigned buttons,
                                  void* context);
YZVIEW_API int yzview_on_box(yzview_box_handler handler, void* context);
/* Called when a window is shown modally (after its YZVIEW_SHOWN "modal"); it lets the person
 * work the window and returns once the window is hidden (closed). A window still open when it
 * returns is closed by the module with an error. */
/* It takes the place of the automation interface's modal handler (yzauto_on_modal) while
 * installed: one driver works the modal windows. */
typedef void (*yzview_modal_handler)(yzview_id window, void* context);
YZVIEW_API int yzview_on_modal(yzview_modal_handler handler, void* context);

YZVIEW_API const char* yzview_last_error(void);

#ifdef __cplusplus
}
#endif

#endif /* YZVIEW_H */
