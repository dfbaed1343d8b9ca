// Everything a configuration host needs to load and use the expert.
#ifndef QVKYLCFE_QVKYLCFE_H
#define QVKYLCFE_QVKYLCFE_H

#include "cxbase.h"
#include "cxenum.h"
#include "cxexpert.h"
#include "cxexport.h"
#include "cxhostobjects.h"
#include "cxidentifiers.h"
#include "cxpropbag.h"
#include "cxproptags.h"
#include "cxpropvalues.h"
#include "cxresult.h"

#endif
