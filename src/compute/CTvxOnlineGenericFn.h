// Per-sample calculators of computed channels while recording.
//
// The block being recorded keeps one row of 256 floats indexed by channel id and never clears
// it: recorded channels are written first, then every computed channel in index order, each one
// right after its own evaluation. So a calculator sees the current sample of every recorded
// channel and of lower computed channels, and the previous sample of itself and of higher ones.
//
// Every source id a calculator reads is resolved once in its constructor: an unset (-1) or
// out-of-range id reads as 0 and never indexes the row.
#pragma once

#include "model/CCompChannelSettings.h"

#include <memory>

template <typename Value_t> class FunctionParserBase;

// One source slot of the row, resolved once.
class CRowSlot
{
public:
    CRowSlot() = default;
    explicit CRowSlot(int id) : m_index(id >= 0 && id < 256 ? id : -1) {}
    float Read(const float* row) const { return m_index >= 0 ? row[m_index] : 0.0f; }
    bool IsSet() const { return m_index >= 0; }

private:
    int m_index = -1;
};

class CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineGenericFn(CCompChannelSettings* settings) : m_settings(settings) {}
    CTvxOnlineGenericFn(const CTvxOnlineGenericFn&) = delete;
    CTvxOnlineGenericFn& operator=(const CTvxOnlineGenericFn&) = delete;

    // Consumes one row and returns the channel's value for it. The base value is 0, computed as
    // 0 * row[0] so that a NaN in slot 0 passes through.
    virtual float Eval(const float* row) { return 0.0f * row[0]; }
    virtual ~CTvxOnlineGenericFn() = default;

protected:
    // The owning channel's settings with m_param[0] set to the sampling rate; borrowed.
    CCompChannelSettings* m_settings;
};

// Function 0: source A.
class CTvxOnlineRawData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineRawData(CCompChannelSettings* settings);
    float Eval(const float* row) override { return m_a.Read(row); }

private:
    CRowSlot m_a;
};

// Function 18: source A unshifted; the shift is applied to stored data only.
class CTvxOnlineTimeShiftData : public CTvxOnlineRawData
{
public:
    using CTvxOnlineRawData::CTvxOnlineRawData;
};

// Function 5: the calibration expression in A.
class CTvxOnlineMultipointCalData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineMultipointCalData(CCompChannelSettings* settings);
    ~CTvxOnlineMultipointCalData() override;
    float Eval(const float* row) override;

private:
    CRowSlot m_a;
    std::unique_ptr<FunctionParserBase<double>> m_parser;
};

// Function 6, Channel Math: an expression in A … D, E … H (further source ids from the extra
// parameters) and T, the seconds since the calculator was created.
class CTvxOnlineArithmeticData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineArithmeticData(CCompChannelSettings* settings);
    ~CTvxOnlineArithmeticData() override;
    float Eval(const float* row) override;

private:
    CRowSlot m_slot[8]; // A, B, C, D, E, F, G, H
    std::unique_ptr<FunctionParserBase<double>> m_parser;
    double m_counter = -1.0;
    double m_rate = 0.0;
};

// Function 11, sub-functions 0 … 4: ECG leads III, aVR, aVL, aVF and the electrical angle from
// lead I (A) and lead II (B).
class CTvxOnlineCardiacData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineCardiacData(CCompChannelSettings* settings);
    ~CTvxOnlineCardiacData() override;
    float Eval(const float* row) override;

    // The expression of a sub-function in x (lead I) and y (lead II); empty above 4.
    static const char* LeadExpression(int sub);

private:
    CRowSlot m_x;
    CRowSlot m_y;
    std::unique_ptr<FunctionParserBase<double>> m_parser;
};

// Function 17, sub-function 5 and above: wall stress A * B * 0.5 / C.
class CTvxOnlinePVLStressData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlinePVLStressData(CCompChannelSettings* settings);
    float Eval(const float* row) override;

private:
    CRowSlot m_a, m_b, m_c;
};

// Function 20, sub-function 0: ellipsoid volume C * (pi / 6000 * A * B).
class CTvxOnlineSonoMicrometryData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineSonoMicrometryData(CCompChannelSettings* settings);
    float Eval(const float* row) override;

private:
    CRowSlot m_a, m_b, m_c;
    double m_volume_factor = 0.0005235983333333333;
};

// Function 20, other sub-functions: source A with jumps larger than the allowance (a twentieth
// of A's range) plus twice the last accepted change replaced by the previous value.
class CTvxOnlineSonoMicrometryOutliersData : public CTvxOnlineGenericFn
{
public:
    explicit CTvxOnlineSonoMicrometryOutliersData(CCompChannelSettings* settings);
    float Eval(const float* row) override;

private:
    CRowSlot m_a;
    double m_accepted = 0.0;
    double m_candidate = 0.0;
    double m_last_change = 0.0;
    double m_change_before = 0.0;
    double m_limit = 0.0;
    double m_allowance = 0.0;
    int m_counter = 0;
};
