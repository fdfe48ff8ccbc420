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
#include "vesko_desktop/ui/accessibility.h"
#include "vesko_desktop/ui/buttons.h"
#include "vesko_desktop/ui/coalesced_refresh.h"
#include "vesko_desktop/ui/dropdown.h"
#include "vesko_desktop/ui/flow_layout.h"
#include "vesko_desktop/ui/group.h"
#include "vesko_desktop/ui/hairline.h"
#include "vesko_desktop/ui/icons.h"
#include "vesko_desktop/ui/inert_veil.h"
#include "vesko_desktop/ui/keyboard_highlight.h"
#include "vesko_desktop/ui/keyed_rows.h"
#include "vesko_desktop/ui/now_builder.h"
#include "vesko_desktop/ui/overlays.h"
#include "vesko_desktop/ui/page.h"
#include "vesko_desktop/ui/pressable.h"
#include "vesko_desktop/ui/reading_order.h"
#include "vesko_desktop/ui/segmented.h"
#include "vesko_desktop/ui/signs.h"
#include "vesko_desktop/ui/spinner.h"
#include "vesko_desktop/ui/switch.h"
#include "vesko_desktop/ui/tabular_text.h"
#include "vesko_desktop/ui/text_field.h"
#include "vesko_desktop/ui/text_label.h"
