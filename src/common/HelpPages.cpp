/*
 * Holds the help pages as complete HTML documents, one per kind of analysis, that define the names
 * and formulas of its results. wxTRANSLATE only marks a literal for the message catalogue, so the
 * constants hold the English text and a translation has to be fetched when a page is shown. The
 * whole literal is the lookup key: changing one character or line break detaches an existing
 * translation until the catalogue follows. Nothing is calculated from these formulas, so a change
 * to a calculation needs a matching edit here. The strings are built during static initialisation,
 * and initialisers in other source files cannot count on them.
 */
#include "common/HelpPages.h"

// Each page is one message of the catalogue. The text is plain ASCII; characters beyond it are
// written as entities so that the declared ISO-8859-1 character set holds whatever the source
// encoding.

const wxString ECG_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>ECG Algorithms</title>
</head>
<body>
<p>Cycles are found from the maximum values on the ECG channel. All durations are in msec.</p>
<table border="1" cellpadding="2" cellspacing="2">
<tr><th>Name</th><th>Definition</th></tr>
<tr><td>Time @R</td><td>Time of the peak of the first R wave of the group.</td></tr>
<tr><td>R-R Interval</td><td>R-R Interval = current R peak - previous R peak (msec).</td></tr>
<tr><td>HR</td><td>HR = 60/(R-R Interval) (bpm).</td></tr>
<tr><td>Delta RR</td><td>Delta RR = current R-R interval - previous R-R interval.</td></tr>
<tr><td>PR</td><td>PR = Qbegin - Pbegin.</td></tr>
<tr><td>QRS</td><td>QRS = Send - Qbegin.</td></tr>
<tr><td>QT</td><td>QT = Tend - Qbegin.</td></tr>
<tr><td>QTc</td><td>QT corrected for the heart rate.</td></tr>
<tr><td>QR</td><td>QR = R - Qbegin.</td></tr>
<tr><td>ST</td><td>ST = Tbegin - Send.</td></tr>
<tr><td>T Duration</td><td>T Duration = Tend - Tbegin.</td></tr>
<tr><td>P Duration</td><td>P Duration = Pend - Pbegin.</td></tr>
<tr><td>TP Duration</td><td>From Tend to Pbegin of the next cycle.</td></tr>
<tr><td>P Amp.</td><td>Amplitude of the P wave against the isoelectric line.</td></tr>
<tr><td>Q Amp.</td><td>Amplitude of the Q wave against the isoelectric line.</td></tr>
<tr><td>R Amp.</td><td>Amplitude of the R wave against the isoelectric line.</td></tr>
<tr><td>S Amp.</td><td>Amplitude of the S wave against the isoelectric line.</td></tr>
<tr><td>T Amp.</td><td>Amplitude of the T wave against the isoelectric line.</td></tr>
<tr><td>ST Ht.</td><td>ST Height: amplitude from the isoelectric line a set number of msec<br>after the S wave.</td></tr>
<tr><td>QR Amp.</td><td>From the lowest point of Q to the peak of R.</td></tr>
<tr><td>T Area</td><td>Area from Tbegin to Tend, in channel units &times; msec.</td></tr>
<tr><td>QAT</td><td>QAT = Tpeak - Q.</td></tr>
<tr><td>QATN</td><td>Time from the Q wave to the lowest point between the end of S<br>and the end of T.</td></tr>
<tr><td>Max dRdt</td><td>Largest derivative between Qbegin and R.</td></tr>
</table>
</body>
</html>
)html");

// The two power factors differ by 1000 because 1 ml is 1000 µl; both take 1 mmHg as 133 Pa. With
// EDV 40 and ESV 16, SV is 24 and EF 60 %; an ESP of 96 gives EA = 4. SW 1500 and PE 500 give PVA
// 2000 and Eff 0.75. The root in the ESPVR row is the size of the parabola's slope where it
// crosses zero pressure: a = -1, b = 5, c = -4 crosses at volume 1 with slope 3, which is sqrt(25
// - 16). The BP and calcium pages refer to the Tau rows here, so keep them together.
const wxString PV_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>PVLoop Algorithms</title>
</head>
<body>
<p>Cycles are found by threshold crossing on the pressure channel. For each cycle the pressure
and volume data are normalized and pv_ratio = p_normalized/v_normalized is computed.<br>
Power is in SI units: mmHg&middot;&micro;l/s &times; 133/1000000 gives mW,
mmHg&middot;ml/s &times; 133/1000 gives mW, and mJ = mW&middot;s.</p>
<table border="1" cellpadding="2" cellspacing="2">
<tr><th>Name</th><th>Definition</th></tr>
<tr><td>ES, ED</td><td>ES is the point of the maximum of pv_ratio (es_index);<br>ED is the point of its minimum (ed_index).</td></tr>
<tr><td>HR</td><td>HR = 60/period (bpm).</td></tr>
<tr><td>ESP</td><td>Pressure at es_index.</td></tr>
<tr><td>EDP</td><td>Pressure at ed_index.</td></tr>
<tr><td>Pmax</td><td>Largest pressure of the cycle.</td></tr>
<tr><td>Pmin</td><td>Smallest pressure of the cycle.</td></tr>
<tr><td>dPmax</td><td>Largest dP/dt; the derivative is smoothed over 2 points on either side.</td></tr>
<tr><td>dPmin</td><td>Smallest dP/dt; the derivative is smoothed over 2 points on either side.</td></tr>
<tr><td>Vmax</td><td>Largest volume of the cycle.</td></tr>
<tr><td>Vmin</td><td>Smallest volume of the cycle.</td></tr>
<tr><td>ESV</td><td>Volume at es_index.</td></tr>
<tr><td>EDV</td><td>Volume at ed_index.</td></tr>
<tr><td>SV</td><td>SV = EDV - ESV.</td></tr>
<tr><td>CO</td><td>CO = SV &middot; HR.</td></tr>
<tr><td>EF</td><td>EF = 100 &middot; SV/EDV (%).</td></tr>
<tr><td>SW</td><td>Stroke work: the area of the loop.</td></tr>
<tr><td>MaxPwr</td><td>Largest product of the pressure and the flow it ejects (-dV/dt, smoothed, while the volume falls).</td></tr>
<tr><td>PlPwr</td><td>PlPwr = MaxPwr/(EDV &middot; EDV).</td></tr>
<tr><td>EA</td><td>EA = ESP/SV.</td></tr>
<tr><td>PVA</td><td>Pressure volume area: PVA = SW + PE.</td></tr>
<tr><td>PE</td><td>Potential energy: the area between the ESPVR and the relaxation part of the loop,<br>PE = PVA - SW.</td></tr>
<tr><td>Eff</td><td>Eff = SW/PVA.</td></tr>
<tr><td>Tau Weiss</td><td>Fit of P(t) = A&middot;exp(-t/Tau).</td></tr>
<tr><td>Tau Logistic</td><td>Fit of P(t) = A&middot;exp(-t/Tau) + B.</td></tr>
<tr><td>Tau Glantz</td><td>Regression of dP/dt against the pressure.</td></tr>
<tr><td>Tau Mirsky</td><td>Time for the pressure to fall to half its value at ESP.</td></tr>
<tr><td>ESPVR</td><td>Slope of the fitted line through the end-systolic points, or<br>sqrt(b&middot;b - 4&middot;a&middot;c) for the quadratic fit Pes = a&middot;Ves&middot;Ves + b&middot;Ves + c.</td></tr>
<tr><td>E(t), Emax</td><td>Time-varying elastance: the ED points of all loops are aligned, the slope is taken<br>at each point, and the largest slope is reported as Emax.</td></tr>
</table>
</body>
</html>
)html");

// Times are in msec, but HR = 60/period needs the period in seconds: a cycle of 120 msec is 0.12 s
// and gives 500 bpm. MAP is an estimate from two pressures, (120 + 2 × 80)/3 = 93.3, while Pmean
// averages every value of the cycle, so the two rows need not agree. CI and RI divide a slope by a
// pressure and come out per second: 9000 mmHg/s at 60 mmHg gives 150. RI is negative while the
// pressure is positive and falling. DURs ends where DURd begins, at the minimum dP/dt, so moving
// that point shifts both.
const wxString BP_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>BP Algorithms</title>
</head>
<body>
<p>Cycles are found by threshold crossing on the pressure channel. The pressure values from Pmax
on are measured for each pressure channel (P1: to P4:). Times are in msec.</p>
<table border="1" cellpadding="2" cellspacing="2">
<tr><th>Name</th><th>Full name</th><th>Definition</th></tr>
<tr><td>HR</td><td>Heart Rate</td><td>HR = 60/period (bpm).</td></tr>
<tr><td>DURs</td><td>Systolic Duration</td><td>From the start of the systolic rise (LVEDP) to the minimum dP/dt.</td></tr>
<tr><td>DURd</td><td>Diastolic Duration</td><td>From the minimum dP/dt to the start of the next cycle.</td></tr>
<tr><td>DURc</td><td>Cycle Duration</td><td>From the start of the systolic rise to that of the next cycle.</td></tr>
<tr><td>FillT</td><td>Fill Time</td><td>From ES until the pressure falls to the ED pressure.</td></tr>
<tr><td>T:ES-ED</td><td>Time:ESP-EDP</td><td>From ES to the next ED.</td></tr>
<tr><td>Pmax</td><td>Max Pressure</td><td>Largest pressure of the cycle.</td></tr>
<tr><td>Pmin</td><td>Min Pressure</td><td>Smallest pressure of the cycle.</td></tr>
<tr><td>dPmax</td><td>Max dP/dt</td><td>Largest dP/dt of the cycle.</td></tr>
<tr><td>dPmin</td><td>Min dP/dt</td><td>Smallest dP/dt of the cycle.</td></tr>
<tr><td>Pmean</td><td>Mean Pressure</td><td>Mean of all values of the cycle.</td></tr>
<tr><td>MAP</td><td>Mean Arterial Pressure</td><td>MAP = (Systolic + 2 &times; Diastolic)/3,<br>that is 1/3 systolic + 2/3 diastolic.</td></tr>
<tr><td>CI</td><td>Contractility Index</td><td>dPmax divided by the pressure at dPmax.</td></tr>
<tr><td>RI</td><td>Relaxation Index</td><td>dPmin divided by the pressure at dPmin.</td></tr>
<tr><td>PH</td><td>Pulse Height</td><td>PH = Pmax - Pmin.</td></tr>
<tr><td>ESP, EDP</td><td>End Systolic Pressure, End Diastolic Pressure</td><td>Pressure at es_index and at ed_index.</td></tr>
<tr><td>ESP-EDP</td><td>Developed Pressure</td><td>ESP - EDP.</td></tr>
<tr><td>LVEDP</td><td>LVEDP</td><td>Pressure at the start of the systolic rise.</td></tr>
<tr><td>Notch</td><td>Notch Pressure</td><td>Pressure at the dicrotic notch.</td></tr>
<tr><td>Tau W</td><td>Tau Weiss</td><td>Fit of P(t) = A&middot;exp(-t/Tau), as on the PVLoop page.</td></tr>
<tr><td>Tau L</td><td>Tau Logistic</td><td>Fit of P(t) = A&middot;exp(-t/Tau) + B, as on the PVLoop page.</td></tr>
<tr><td>Tau G</td><td>Tau Glantz</td><td>Regression of dP/dt against the pressure, as on the PVLoop page.</td></tr>
<tr><td>Tau M</td><td>Tau Mirsky</td><td>Time for the pressure to fall to half its value at ESP, as on the PVLoop page.</td></tr>
<tr><td>TT Peak</td><td>Time To Peak</td><td>From end diastole to the peak pressure.</td></tr>
<tr><td>ET</td><td>Ejection Time</td><td>From end diastole to the minimum dP/dt.</td></tr>
<tr><td>%Rec</td><td>Pct Recovery</td><td>Time to recover to the percent recovery point set by the user.</td></tr>
<tr><td>TTI</td><td>Tension Time Index</td><td>Area under the pressure during ejection.</td></tr>
<tr><td>RT</td><td>Relaxation Time</td><td>From the minimum dP/dt to the relaxation time value set by the user.</td></tr>
<tr><td>dPdT A, dPdT B</td><td>dPdT A, dPdT B</td><td>dP/dt at the pressure levels A and B set by the user.</td></tr>
<tr><td>IVT</td><td>IsoVolumetric Time</td><td>From the start of the systolic rise (LVEDP) to the largest dP/dt.</td></tr>
</table>
</body>
</html>
)html");

// Area is measured against the line joining the cycle's first and last values, so a constant
// offset of the signal does not change it: a triangle from 1 up to 3 and back to 1 over 0.2 s has
// the area 0.2, and so has one from 11 to 13 to 11. Area uses seconds, whereas Rise, Fall and DUR
// use msec. When Rise and Fall share a peak between adjacent minimums they add up to DUR: 50 + 150
// = 200 msec, which is an HR of 300 per minute. In the Tau rows P stands for the calcium value, as
// their wording comes from the pressure page.
const wxString CA_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>Calcium Transients Algorithms</title>
</head>
<body>
<p>Cycles are found by threshold crossing on the calcium channel. The derivative is smoothed over
2 points on either side.</p>
<table border="1" cellpadding="2" cellspacing="2">
<tr><th>Name</th><th>Full name</th><th>Definition</th></tr>
<tr><td>HR</td><td>Frequency</td><td>HR = 60/period (per minute).</td></tr>
<tr><td>Max, Min</td><td>Maximum, Minimum</td><td>Largest and smallest value of the cycle.</td></tr>
<tr><td>Max Slope, Min Slope</td><td>Max Slope, Min Slope</td><td>Largest and smallest derivative of the cycle.</td></tr>
<tr><td>Mean</td><td>Mean</td><td>Mean of the values of the cycle.</td></tr>
<tr><td>PH</td><td>Pulse Amplitude</td><td>PH = Max - Min.</td></tr>
<tr><td>Rise</td><td>Rise Time</td><td>From the minimum to the maximum (msec).</td></tr>
<tr><td>Fall</td><td>Fall Time</td><td>From the maximum to the minimum (msec).</td></tr>
<tr><td>DUR</td><td>Cycle Duration</td><td>Time between adjacent minimums (msec).</td></tr>
<tr><td>Area</td><td>Area</td><td>Area between the values and the straight line from the first to the last value<br>of the cycle (value &times; sec).</td></tr>
<tr><td>Tau W</td><td>Tau Weiss</td><td>As on the PVLoop page: fit of P(t) = A&middot;exp(-t/Tau).</td></tr>
<tr><td>Tau L</td><td>Tau Logistic</td><td>As on the PVLoop page: fit of P(t) = A&middot;exp(-t/Tau) + B.</td></tr>
<tr><td>Tau G</td><td>Tau Glantz</td><td>As on the PVLoop page: regression of the derivative against the value.</td></tr>
<tr><td>Tau M</td><td>Tau Mirsky</td><td>As on the PVLoop page: time to fall to half the value.</td></tr>
<tr><td>dPdT A to D</td><td>Slopes at levels</td><td>The slopes at the levels A, B, C and D set by the user.</td></tr>
</table>
</body>
</html>
)html");

// Period is in seconds, so Rate needs no conversion: 0.25 s gives 240 per minute. Amp is measured
// to the plateau and not to the peak: a plateau of 20 and an EDV of -80 give 100, even if the
// maximum reaches 35. Rec1 to Rec3, RiseT and DUR are all counted from EDV, so they overlap and
// must not be added up. The time from the peak to a recovery level is a difference, such as Rec1
// 60 less RiseT 5, which is 55. On a steadily falling signal a lower recovery level gives a longer
// time.
const wxString AP_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>Action Potential Algorithms</title>
</head>
<body>
<p>Cycles are found by threshold crossing on the action-potential channel.</p>
<table border="1" cellpadding="2" cellspacing="2">
<tr><th>Name</th><th>Full name</th><th>Definition</th></tr>
<tr><td>Period</td><td>Period</td><td>Interval between action potentials (sec).</td></tr>
<tr><td>Rate</td><td>Frequency</td><td>Beats per minute of the period: 60/Period.</td></tr>
<tr><td>Max, Min</td><td>Maximum, Minimum</td><td>Largest and smallest voltage of the cycle.</td></tr>
<tr><td>EDV</td><td>End Diastolic Voltage</td><td>Voltage before the upstroke.</td></tr>
<tr><td>Plto</td><td>Plateau</td><td>Plateau voltage.</td></tr>
<tr><td>Max dAdt</td><td>Max dA/dt</td><td>Largest derivative of the cycle.</td></tr>
<tr><td>Min dAdt</td><td>Min dA/dt</td><td>Smallest derivative of the cycle.</td></tr>
<tr><td>Amp</td><td>Amplitude</td><td>Amp = Plto - EDV.</td></tr>
<tr><td>Rec1</td><td>Recovery 1</td><td>From EDV until the signal drops below the recovery level 1 set by the user.</td></tr>
<tr><td>Rec2</td><td>Recovery 2</td><td>From EDV until the signal drops below the recovery level 2 set by the user.</td></tr>
<tr><td>Rec3</td><td>Recovery 3</td><td>From EDV until the signal drops below the recovery level 3 set by the user.</td></tr>
<tr><td>RiseT</td><td>Rise Time</td><td>From EDV to the maximum.</td></tr>
<tr><td>DUR</td><td>Duration</td><td>From EDV until the signal recovers to its minimum.</td></tr>
</table>
</body>
</html>
)html");

// This page has no opening paragraph on how cycles are found; it goes straight to the table. B - A
// is a signed subtraction, so the sign of the A wave matters: A = -50 and B = 100 give 150, while
// A = 50 would give 50. The names in the first column are the short forms and the second column
// spells them out, as on the BP page.
const wxString ERG_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>ERG Algorithms</title>
</head>
<body>
<table border="1" cellpadding="2" cellspacing="2">
<tr><th>Name</th><th>Full name</th><th>Definition</th></tr>
<tr><td>A</td><td>A Amplitude</td><td>Amplitude of the A wave.</td></tr>
<tr><td>B</td><td>B Amplitude</td><td>Amplitude of the B wave.</td></tr>
<tr><td>B - A</td><td>B - A</td><td>Difference of the B and A amplitudes.</td></tr>
<tr><td>Time to A</td><td>Time to A wave</td><td>Time of the A wave.</td></tr>
<tr><td>Time to B</td><td>Time to B wave</td><td>Time of the B wave.</td></tr>
</table>
</body>
</html>
)html");

// VE follows from two other rows: a VT of 0.5 L at 12 breaths per minute gives 6 L per minute. FIT
// leaves the apneic time out of its denominator, so 2 s in and 3 s out give 0.4 however long the
// pause is. Compliance is taken at zero flow because no pressure is then spent on moving air
// against the resistance; resistance is taken at equal volume because the elastic pressure then
// cancels out. Conductance is the reciprocal of resistance: deltaP 4 and deltaF 2 give a
// resistance of 2 and a conductance of 0.5.
const wxString RESP_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>Respiratory Algorithms</title>
</head>
<body>
<table border="1" cellpadding="2" cellspacing="2">
<tr><th>Name</th><th>Full name</th><th>Definition</th></tr>
<tr><td>Rate</td><td>Rate</td><td>Breaths per minute.</td></tr>
<tr><td>VE</td><td>Minute Vol</td><td>VE = VT &times; Rate.</td></tr>
<tr><td>VT</td><td>Tidal Vol.</td><td>Volume displaced between normal inspiration and expiration.</td></tr>
<tr><td>PIF</td><td>Peak Inspiratory Flow</td><td>Largest inspiratory flow of the breath.</td></tr>
<tr><td>PEF</td><td>Peak Expiratory Flow</td><td>Largest expiratory flow of the breath.</td></tr>
<tr><td>Insp. T</td><td>Inspiration Time</td><td>Duration of the inspiration.</td></tr>
<tr><td>Exp T</td><td>Expiration Time</td><td>Duration of the expiration.</td></tr>
<tr><td>FIT</td><td>Fractional Inspiratory Time</td><td>FIT = inspiration time/(inspiration time + expiration time).</td></tr>
<tr><td>Apneic T</td><td>Apneic Time</td><td>From the end of one breath to the start of the next.</td></tr>
<tr><td>Compliance</td><td>Dynamic Compliance</td><td>Compliance = deltaV/deltaP at the zero-flow points.</td></tr>
<tr><td>Resistance</td><td>Dynamic Resistance</td><td>Resistance = deltaP/deltaF at the isovolume points.</td></tr>
<tr><td>Conductance</td><td>Dynamic Conductance</td><td>Conductance = deltaF/deltaP at the isovolume points.</td></tr>
</table>
</body>
</html>
)html");

// The rows mix units, so examples must convert. An Abs.VO2 of 2.8 litres per minute at 80 kg is a
// Rel.VO2 of 35 ml per minute per kg, which is 10 METS. With a VCO2 of 2.52 litres per minute RER
// is 0.9, the same in either unit because it is a ratio. The REE factors fit gas volumes in ml per
// minute, not the litres of the Abs. rows: VO2 250 and VCO2 200 give 1365 + 350 = 1715 kcal per
// day. The rows are averages over a period, although each breath is evaluated first.
const wxString MB_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>Metabolic BbyB Algorithms</title>
</head>
<body>
<p>A breathing cycle is found by threshold crossing on the CO2 channel and then the maximum on the
volume channel. The values are computed for each breath and averaged over a period.</p>
<table border="1" cellpadding="2" cellspacing="2">
<tr><th>Name</th><th>Definition</th></tr>
<tr><td>Time</td><td>Time of the averaged values (sec).</td></tr>
<tr><td>Abs.VO2</td><td>Oxygen uptake in litres per minute.</td></tr>
<tr><td>Abs.VCO2</td><td>Carbon dioxide output in litres per minute.</td></tr>
<tr><td>Rel.VO2</td><td>Oxygen uptake in millilitres per minute per kg of body weight.</td></tr>
<tr><td>Rel.VCO2</td><td>Carbon dioxide output in millilitres per minute per kg of body weight.</td></tr>
<tr><td>RER</td><td>RER = VCO2/VO2.</td></tr>
<tr><td>REE</td><td>REE (kcal/24hr) = 5.46 VO2 + 1.75 VCO2.</td></tr>
<tr><td>METS</td><td>Oxygen uptake in METS: one METS equals 3.5 ml of VO2 per kg of body weight.</td></tr>
<tr><td>Min O2 conc</td><td>Smallest O2 percentage in the expired air.</td></tr>
<tr><td>Max CO2 conc</td><td>Largest CO2 percentage in the expired air.</td></tr>
<tr><td>TV</td><td>Tidal volume of the breath (L).</td></tr>
<tr><td>RR</td><td>Respiration rate (breaths per minute).</td></tr>
<tr><td>VI</td><td>Inspired volume per minute, in BTPS.</td></tr>
<tr><td>VE</td><td>Expired volume per minute, in BTPS.</td></tr>
<tr><td>Watts</td><td>Energy expenditure as power (W).</td></tr>
<tr><td>HR</td><td>Heart rate (bpm).</td></tr>
<tr><td>Mark</td><td>Text of the mark in the period.</td></tr>
</table>
</body>
</html>
)html");

// Time is the middle of the period, not its end: values averaged from 60 to 90 s stand at 75 s.
// The rows for single breaths on the breath-by-breath page, TV and RR, have no counterpart here,
// and neither has VI. RER, REE and METS repeat that page's definitions word for word, but each
// page is a message of its own, so a corrected formula has to be entered and translated in both.
// An uptake of 1.5 litres per minute at 60 kg is 25 ml per minute per kg, or about 7.1 METS.
const wxString MC_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>Metabolic Mixing Chamber Algorithms</title>
</head>
<body>
<p>The values are averaged over periods; the time of a value is the middle of its averaged
period.</p>
<table border="1" cellpadding="2" cellspacing="2">
<tr><th>Name</th><th>Definition</th></tr>
<tr><td>Time</td><td>Middle of the averaged period (sec).</td></tr>
<tr><td>Abs.VO2, Abs.VCO2</td><td>Oxygen uptake and carbon dioxide output in litres per minute.</td></tr>
<tr><td>Rel.VO2, Rel.VCO2</td><td>Oxygen uptake and carbon dioxide output in millilitres per minute per kg<br>of body weight.</td></tr>
<tr><td>RER</td><td>RER = VCO2/VO2.</td></tr>
<tr><td>REE</td><td>REE (kcal/24hr) = 5.46 VO2 + 1.75 VCO2.</td></tr>
<tr><td>METS</td><td>Oxygen uptake in METS: one METS equals 3.5 ml of VO2 per kg of body weight.</td></tr>
<tr><td>Min O2 conc</td><td>Smallest O2 percentage in the expired air.</td></tr>
<tr><td>Max CO2 conc</td><td>Largest CO2 percentage in the expired air.</td></tr>
<tr><td>VE</td><td>Expired volume per minute, in BTPS.</td></tr>
<tr><td>Watts</td><td>Energy expenditure as power (W).</td></tr>
<tr><td>HR</td><td>Heart rate (bpm).</td></tr>
<tr><td>Mark</td><td>Text of the mark in the period.</td></tr>
</table>
</body>
</html>
)html");

// Only the title carries text; the body is empty, so this page defines no names. It is still a
// full document with the same header as the others.
const wxString DR_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>Dose Response Algorithms</title>
</head>
<body>
</body>
</html>
)html");

// As with the dose response page, there is a title and an empty body. The title alone keeps the
// two messages apart in the catalogue.
const wxString SPIKE_Algorithms = wxTRANSLATE(R"html(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>Spike Algorithms</title>
</head>
<body>
</body>
</html>
)html");
