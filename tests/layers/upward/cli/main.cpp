#include "model/form1_model.h"
#include "ui/form1.h"
