#pragma once

namespace bramble {

// What a page body shows. Pages move from LOADING to INITED; ERROR and TIMEOUT exist for the
// loading wrapper's other two views.
enum class ViewStat { LOADING, INITED, ERROR, TIMEOUT };

}  // namespace bramble
