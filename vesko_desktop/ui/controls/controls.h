#pragma once

// The controls kit: everything a screen is built from.
//
// Value-generic controls (Segmented, VDropdown) are templates over the value type on top of a
// value-free base that works by position, so a page keeps its own typed values (an enum, an id) and
// compares them with ==; there is no QVariant in between.
//
// Conventions shared by every control: setters do nothing when the value is unchanged; "action"
// parameters are std::function callbacks and an empty one disables the control; colours are colour
// roles resolved at paint time, so a theme switch repaints everything in the new colours.

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/accessibility.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/coalesced_refresh.h"
#include "vesko_desktop/ui/controls/dropdown.h"
#include "vesko_desktop/ui/controls/flow_layout.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/hairline.h"
#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/inert_veil.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/keyed_rows.h"
#include "vesko_desktop/ui/controls/now_builder.h"
#include "vesko_desktop/ui/controls/page.h"
#include "vesko_desktop/ui/controls/pressable.h"
#include "vesko_desktop/ui/controls/reading_order.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/controls/signs.h"
#include "vesko_desktop/ui/controls/spinner.h"
#include "vesko_desktop/ui/controls/switch.h"
#include "vesko_desktop/ui/controls/tabular_text.h"
#include "vesko_desktop/ui/controls/text_field.h"
#include "vesko_desktop/ui/controls/text_label.h"
