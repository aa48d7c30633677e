// Per-sample calculators of the toolbar output channels (functions 100 … 103): the channel
// shows one output of a toolbar calculation while recording.
//
// The toolbar calculators run after the computed channels on each row, so these channels read
// the record as the previous row left it: they lag the record by one row and hold the last
// reported value between reports. The metabolic-cart and mixing-chamber channels read 0 while
// recording; they get their values when the block is evaluated from stored data.
#pragma once

#include "compute/CTvxOnlineGenericFn.h"

class CTvxOnlineCalcData;

// Functions 100 (PV loop, outputs 0 … 19) and 101 (blood pressure, outputs 0 … 16).
class CTvxOnlineToolBarOutput : public CTvxOnlineGenericFn
{
public:
    // `type` 1 or 2: the record taken from the settings' toolbar records; the sub-function is the
    // output index, replaced by 0 outside 0 … `last_index`.
    CTvxOnlineToolBarOutput(CCompChannelSettings* settings, int type, int last_index);
    // The record's current output; 0 without a record or when its outputs are too short.
    float Eval(const float* row) override;

protected:
    CTvxOnlineCalcData* m_calc_data = nullptr;
    int m_output_index = 0;
};

class CTvxOnlinePVLoopToolBar : public CTvxOnlineToolBarOutput
{
public:
    explicit CTvxOnlinePVLoopToolBar(CCompChannelSettings* settings) : CTvxOnlineToolBarOutput(settings, 1, 19) {}
};

class CTvxOnlineBPToolBar : public CTvxOnlineToolBarOutput
{
public:
    explicit CTvxOnlineBPToolBar(CCompChannelSettings* settings) : CTvxOnlineToolBarOutput(settings, 2, 16) {}
};

// Function 102: 0 while recording.
class CTvxOnlineMBToolBar : public CTvxOnlineGenericFn
{
public:
    using CTvxOnlineGenericFn::CTvxOnlineGenericFn;
};

// Function 103: 0 while recording.
class CTvxOnlineMCToolBar : public CTvxOnlineGenericFn
{
public:
    using CTvxOnlineGenericFn::CTvxOnlineGenericFn;
};
