/*
 * Looks up the ToastNotice registered with the services factory, and whether one is.
 */
#include "app/utils/toast_notice.h"

#include "foundation/services_wrapper/services_factory.h"

bool ToastNotice::isRegistered() { return services_factory::isRegistered<ToastNotice>(); }

ToastNotice& ToastNotice::of() { return services_factory::of<ToastNotice>(); }
