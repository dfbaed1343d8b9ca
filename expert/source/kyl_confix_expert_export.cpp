// The library's one export: the host receives the adapter over cKylConfixExpert with one
// reference and no expert yet; the host's Initialize builds the expert.
#include "confixcpp/create_expert_adapter.h"
#include "source/kyl_confix_expert.h"

#include <qvkylcfe/cxexport.h>

extern "C" QVKYL_EXPORT_API HRESULT QVKYL_CALLTYPE createKylConfixExpert(IcxSysExpert** expert)
{
    return confixcpp::createExpertAdapter<nQvKylConfixExpert_15_0::cKylConfixExpert>(expert);
}
