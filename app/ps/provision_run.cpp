#include "app/ps/provision_run.h"

void ProvisionRun::finish(bool ok) {
  done_ = true;
  result_ = ok;
  emit finished(ok);
}
