// What the four KYL driver library headers share: the export marker of their entry points.
//
// A library that defines the entry points is compiled with QVDRIVER_API set to its platform's
// export attribute; everyone else (the expert, which only takes the functions' types for the
// pointers it binds at run time, and the test programs) sees the plain declarations. All entry
// points are C functions with the platform's one calling convention of 64-bit code.
#pragma once

#ifndef QVDRIVER_API
#define QVDRIVER_API
#endif
