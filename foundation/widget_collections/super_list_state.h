#pragma once

namespace widget_collections {

// Where a paged list stands; the order is part of the design (lists are drawn by index elsewhere).
enum class SuperListState {
  LOADING,     // a load that is not quiet is running
  COMPLETED,   // items present
  EMPTY_DATA,  // the first page had no items
  ERROR,       // loading failed
  TIMEOUT,     // loading timed out
};

}  // namespace widget_collections
