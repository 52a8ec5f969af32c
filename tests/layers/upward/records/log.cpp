#include "records/log_file.h"

  #  include "ledger/capcode_ledger.h"
