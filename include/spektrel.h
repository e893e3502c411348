/*
 * spektrel.h - the public face of the Spektrel colour-calculation and
 * calibration library for the 128-pixel spectrophotometer.
 *
 * One C-compatible header (C99 and C++): the nine exports, the records that
 * cross the boundary with their fixed byte layouts, the selectors and the
 * result codes. Every record is a packed run of 32-bit words; the layout
 * checks at the end of the records section hold on every supported target.
 *
 * Threading: the library starts no threads and takes no locks. Calls that
 * read only built-in tables (_SpectrumToColor with a built-in illuminant,
 * _CalcDeltaE, _SpectrumToDensity, _SpectrumToIndex) may run concurrently.
 * _LoadIlluminantTable, _RegUserIlluminant and _CalcPreRadFactor write
 * process-wide state: the host serialises them against every call that
 * reads that state (illuminant 14, the registry used by
 * _CalcVirRadianceFactor, and other _CalcPreRadFactor calls).
 */
#ifndef SPEKTREL_H
#define SPEKTREL_H

#include <stddef.h>
#include <stdint.h>

/* ------------------------------------------------------------------------
 * Export macro
 * ---------------------------------------------------------------------- */
#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(SPEKTREL_BUILDING_LIBRARY)
#    define SPEKTREL_API __declspec(dllexport)
#  elif defined(SPEKTREL_STATIC)
#    define SPEKTREL_API
#  else
#    define SPEKTREL_API __declspec(dllimport)
#  endif
#else
#  define SPEKTREL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Sizes and grids
 * ---------------------------------------------------------------------- */

/* Spectrum36: 380, 390, ..., 730 nm; reflectance factor, 1.0 = perfect diffuser. */
#define SPEKTREL_SPECTRUM_BANDS 36
/* The 38-point grid 360, 370, ..., 730 nm of the pre-radiance factors. */
#define SPEKTREL_GRID_POINTS 38
/* Illuminant records: 300, 305, ..., 780 nm. */
#define SPEKTREL_ILLUMINANT_SAMPLES 97
/* Sensor pixels. */
#define SPEKTREL_PIXELS 128

/* The largest finite single-precision value: "no value" in a density, a
 * colour temperature and a pixel ratio. */
#define SPEKTREL_NO_VALUE 3.4028235e38f

typedef float Spectrum36[SPEKTREL_SPECTRUM_BANDS];

/* ------------------------------------------------------------------------
 * Result codes
 * ---------------------------------------------------------------------- */

typedef int32_t ResultCode;

#define RESULT_OK 0

/* Calibration and radiance-factor side. */
enum eCALIB_ERROR_TYPES {
    CALIB_ERR_SIGNAL_COPY = 103,            /* a measurement signal could not be copied */
    CALIB_ERR_ILLUMINANT = 104,             /* illuminant id not in the registry */
    CALIB_ERR_CALIBRATION_FLAGS = 106,      /* flags lack bit 0x1 or 0x4 */
    CALIB_ERR_OUTPUT = 109,                 /* output record or pixel wavelengths missing */
    CALIB_ERR_DARK_SUBTRACTION = 119,       /* dark subtraction failed */
    CALIB_ERR_DIFFERENCE_BAND = 120,        /* band indices not 0 <= i0 < i1 < i2 < i3 <= 127 */
    CALIB_ERR_REFERENCE_COMPENSATION = 123, /* a condition polynomial not above 0 */
    CALIB_ERR_RATIO = 124,                  /* zero drift divisor or failed resampling */
    CALIB_ERR_FLUORESCENCE = 126            /* a fluorescence step had no input */
};

/* Colour side. */
enum eCALCOLOR_ERROR_TYPES {
    CALCOLOR_ERR_CALCULATION = 201, /* no weighting table, failed sum, CMC weight below 1e-37 */
    CALCOLOR_ERR_ARGUMENT = 204,    /* null pointer or selector out of range */
    CALCOLOR_ERR_DENSITY = 207,     /* a filter sum was not positive (other channels valid) */
    CALCOLOR_ERR_CONVERSION = 208,  /* a colour-space conversion had no result */
    CALCOLOR_ERR_INDEX = 209,       /* whiteness and tint cannot be given */
    CALCOLOR_ERR_UNSUPPORTED = 212  /* colour space 5, or a user illuminant id other than 14 */
};

/* ------------------------------------------------------------------------
 * Selectors
 * ---------------------------------------------------------------------- */

/* ObserverIndex: every value other than 0 counts as 10 degrees. */
enum ObserverIndex {
    OBSERVER_2_DEGREE = 0,  /* CIE 1931 standard colorimetric observer */
    OBSERVER_10_DEGREE = 1  /* CIE 1964 supplementary standard colorimetric observer */
};

/* IlluminantId */
enum IlluminantId {
    ILLUMINANT_A = 0,
    ILLUMINANT_C = 1,
    ILLUMINANT_D50 = 2,
    ILLUMINANT_D65 = 3,
    ILLUMINANT_ID50 = 4,
    ILLUMINANT_ID65 = 5,
    ILLUMINANT_F2 = 6,
    ILLUMINANT_F6 = 7,
    ILLUMINANT_F7 = 8,
    ILLUMINANT_F8 = 9,
    ILLUMINANT_F9 = 10,
    ILLUMINANT_F10 = 11,
    ILLUMINANT_F11 = 12,
    ILLUMINANT_F12 = 13,
    ILLUMINANT_USER = 14,              /* registered with _RegUserIlluminant */
    ILLUMINANT_SPARE = 23,             /* all-zero spare records */
    ILLUMINANT_A_UV_CUT = 160,         /* A behind an ultraviolet-cut filter */
    ILLUMINANT_A_UV_CUT_RECORD = 161,  /* same distribution, no weighting tables */
    ILLUMINANT_LIGHT_SOURCE = 240,     /* the spectrum is a light source's power */
    ILLUMINANT_LIGHT_SOURCE_ALT = 241, /* behaves as 240 */
    ILLUMINANT_END = 255               /* terminates the illuminant table */
};

/* ColorSpace, carried in ColorRequest.colorSpace. */
enum ColorSpace {
    COLOR_LAB = 0,        /* L*, a*, b*                      reflectance path */
    COLOR_LCH = 1,        /* L*, C*ab, hab (degrees)         reflectance path */
    COLOR_XYZ = 2,        /* X, Y, Z                         both paths */
    COLOR_YXY = 3,        /* x, y, Y                         both paths */
    COLOR_HUNTER_LAB = 4, /* Hunter L, a, b                  reflectance path */
    COLOR_CCT = 6         /* Y, CCT (K), distance from locus light-source path */
};

/* DeltaEFormula, compared as unsigned. */
enum DeltaEFormula {
    DELTA_E_CIE76 = 0,     /* Euclidean distance in CIELAB */
    DELTA_E_CMC = 1,       /* CMC(l:c); factors l, c */
    DELTA_E_CIE94 = 2,     /* CIE94; factors kL, kC, kH */
    DELTA_E_CIEDE2000 = 3, /* CIEDE2000; factors kL, kC, kH */
    DELTA_E_CIE76_ALT = 4  /* the same computation as 0 */
};

/* IndexType */
enum IndexType {
    INDEX_BRIGHTNESS = 0,     /* ISO 2470 blue reflectance factor R457, percent */
    INDEX_WHITENESS_TINT = 1, /* CIE whiteness W and tint T */
    INDEX_BRIGHTNESS_ALT = 2  /* the same computation as 0 */
};

/* DensityStatus, compared as unsigned: five sets of red, green and blue
 * responses; the visual response is the same for all. Status 3 is the
 * narrow-band ISO 5-3 Status I. */
enum DensityStatus {
    DENSITY_STATUS_0 = 0,
    DENSITY_STATUS_1 = 1,
    DENSITY_STATUS_2 = 2,
    DENSITY_STATUS_3 = 3,
    DENSITY_STATUS_4 = 4
};

/* ------------------------------------------------------------------------
 * Records
 * ---------------------------------------------------------------------- */

/* One relative spectral power distribution at 300, 305, ..., 780 nm. */
typedef struct IlluminantSpd {
    int32_t id;                                /* IlluminantId */
    float power[SPEKTREL_ILLUMINANT_SAMPLES];  /* relative spectral power */
} IlluminantSpd;

/* A colour request: the caller fills the selectors, the library the values. */
typedef struct ColorRequest {
    int32_t colorSpace; /* ColorSpace */
    int32_t observer;   /* ObserverIndex */
    int32_t illuminant; /* IlluminantId */
    float value1;
    float value2;
    float value3;
} ColorRequest;

/* An index request. The first word is read as the observer by the whiteness
 * (index type 1) and overwritten with the brightness by types 0 and 2. */
typedef struct IndexRequest {
    union {
        int32_t observer;  /* in, whiteness: ObserverIndex */
        float brightness;  /* out, brightness: percent */
    } observerOrBrightness;
    int32_t illuminant;    /* in, whiteness: 1 (C), 2 (D50) or 3 (D65) */
    float whiteness;       /* out, whiteness: CIE W */
    float tint;            /* out, whiteness: CIE T */
} IndexRequest;

/* A CIELAB colour. */
typedef struct LabColor {
    float L;
    float a;
    float b;
} LabColor;

/* Parametric factors: kL, kC, kH for CIE94 and CIEDE2000; l, c for CMC. */
typedef struct DeltaEFactors {
    float kL;
    float kC;
    float kH;
} DeltaEFactors;

/* A colour difference and its plain CIELAB components (sample - reference). */
typedef struct DeltaEResult {
    float dE;
    float dL;
    float da;
    float db;
} DeltaEResult;

/* Four reflection densities. */
typedef struct DensityResult {
    float red;    /* cyan density */
    float green;  /* magenta density */
    float blue;   /* yellow density */
    float visual;
} DensityResult;

/* Three condition values with two reserved words (zero when the library
 * builds a set). */
typedef struct ConditionSet {
    float cond0;
    float cond1;
    float cond2;
    uint32_t reserved[2];
} ConditionSet;

/* One raw reading of the sensor. */
typedef struct RawSignalBlock {
    float pixels[SPEKTREL_PIXELS];
    float conditions[3];  /* cond0, cond1, cond2 */
    uint32_t reserved;    /* never read */
} RawSignalBlock;

/* The three raw readings of one measurement. */
typedef struct RawSignalRecord {
    RawSignalBlock dark;
    RawSignalBlock signal1;
    RawSignalBlock signal2;
} RawSignalRecord;

/* The instrument's characterisation record, as far as the library reads it.
 * The reserved regions belong to the host and are never touched. */
typedef struct InstrumentRecord {
    uint8_t reserved0[36];
    float driftScale;                            /* byte 36 */
    uint8_t reserved1[184];
    float pixelWavelength[SPEKTREL_PIXELS];      /* byte 224, nm, increasing */
    uint8_t reserved2[3100];
    float linearCoefficients[4][SPEKTREL_PIXELS]; /* byte 3836, rows K0..K3 */
    float cubicCoefficients[4][SPEKTREL_PIXELS];  /* byte 5884, rows L0..L3 */
    uint8_t reserved3[12];
    float driftReference;                        /* byte 7944 */
    uint8_t reserved4[1032];
    float pixelGain[SPEKTREL_PIXELS];            /* byte 8980 */
    uint8_t reserved5[4];
    float interleaveMatrix[SPEKTREL_PIXELS * 64]; /* byte 9496, 128 rows of 64 */
} InstrumentRecord;

/* The calibration record, as far as the library reads and writes it. */
typedef struct CalibrationData {
    int32_t flags;                               /* byte 0: bits 0x1 and 0x4 required */
    int32_t bandIndex[4];                        /* byte 4: i0, i1, i2, i3 */
    float wavelengthOffset;                      /* byte 20, nm */
    float wavelengthShift;                       /* byte 24, nm */
    uint8_t reserved0[4112];
    float referenceSignal1[SPEKTREL_PIXELS];     /* byte 4140 */
    float referenceSignal2[SPEKTREL_PIXELS];     /* byte 4652 */
    uint8_t reserved1[20];
    ConditionSet referenceConditions1;           /* byte 5184 */
    ConditionSet referenceConditions2;           /* byte 5204 */
    ConditionSet measuredConditions1;            /* byte 5224, written */
    ConditionSet measuredConditions2;            /* byte 5244, written */
    float bandCoefficient1[SPEKTREL_PIXELS];     /* byte 5264 */
    float bandCoefficient2[SPEKTREL_PIXELS];     /* byte 5776 */
    float driftCoefficient[SPEKTREL_PIXELS];     /* byte 6288 */
    float signalOffset1[SPEKTREL_PIXELS];        /* byte 6800 */
    float signalOffset2[SPEKTREL_PIXELS];        /* byte 7312 */
    uint8_t reserved2[512];
    float compensatedOffset1[SPEKTREL_PIXELS];   /* byte 8336, written */
    float compensatedOffset2[SPEKTREL_PIXELS];   /* byte 8848, written */
} CalibrationData;

/* Pre-radiance factors and compensated references on 360, 370, ..., 730 nm. */
typedef struct PreRadFactorResult {
    float preRadFactor1[SPEKTREL_GRID_POINTS];
    float preRadFactor2[SPEKTREL_GRID_POINTS];
    float reference1[SPEKTREL_GRID_POINTS];
    float reference2[SPEKTREL_GRID_POINTS];
} PreRadFactorResult;

/* Layout checks: the byte positions are part of the interface. */
#if defined(__cplusplus)
#  define SPEKTREL_LAYOUT_CHECK(condition, name) static_assert(condition, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define SPEKTREL_LAYOUT_CHECK(condition, name) _Static_assert(condition, #name)
#else
#  define SPEKTREL_LAYOUT_CHECK(condition, name) \
      typedef char spektrel_layout_check_##name[(condition) ? 1 : -1]
#endif

SPEKTREL_LAYOUT_CHECK(sizeof(float) == 4 && sizeof(int32_t) == 4, word_size);
SPEKTREL_LAYOUT_CHECK(sizeof(Spectrum36) == 144, spectrum36_size);
SPEKTREL_LAYOUT_CHECK(sizeof(IlluminantSpd) == 392, illuminant_spd_size);
SPEKTREL_LAYOUT_CHECK(offsetof(IlluminantSpd, power) == 4, illuminant_spd_power);
SPEKTREL_LAYOUT_CHECK(sizeof(ColorRequest) == 24, color_request_size);
SPEKTREL_LAYOUT_CHECK(offsetof(ColorRequest, observer) == 4, color_request_observer);
SPEKTREL_LAYOUT_CHECK(offsetof(ColorRequest, illuminant) == 8, color_request_illuminant);
SPEKTREL_LAYOUT_CHECK(offsetof(ColorRequest, value1) == 12, color_request_value1);
SPEKTREL_LAYOUT_CHECK(offsetof(ColorRequest, value2) == 16, color_request_value2);
SPEKTREL_LAYOUT_CHECK(offsetof(ColorRequest, value3) == 20, color_request_value3);
SPEKTREL_LAYOUT_CHECK(sizeof(IndexRequest) == 16, index_request_size);
SPEKTREL_LAYOUT_CHECK(offsetof(IndexRequest, illuminant) == 4, index_request_illuminant);
SPEKTREL_LAYOUT_CHECK(offsetof(IndexRequest, whiteness) == 8, index_request_whiteness);
SPEKTREL_LAYOUT_CHECK(offsetof(IndexRequest, tint) == 12, index_request_tint);
SPEKTREL_LAYOUT_CHECK(sizeof(LabColor) == 12, lab_color_size);
SPEKTREL_LAYOUT_CHECK(offsetof(LabColor, a) == 4 && offsetof(LabColor, b) == 8, lab_color_fields);
SPEKTREL_LAYOUT_CHECK(sizeof(DeltaEFactors) == 12, delta_e_factors_size);
SPEKTREL_LAYOUT_CHECK(offsetof(DeltaEFactors, kC) == 4 && offsetof(DeltaEFactors, kH) == 8, delta_e_factors_fields);
SPEKTREL_LAYOUT_CHECK(sizeof(DeltaEResult) == 16, delta_e_result_size);
SPEKTREL_LAYOUT_CHECK(offsetof(DeltaEResult, dL) == 4 && offsetof(DeltaEResult, da) == 8 &&
                      offsetof(DeltaEResult, db) == 12, delta_e_result_fields);
SPEKTREL_LAYOUT_CHECK(sizeof(DensityResult) == 16, density_result_size);
SPEKTREL_LAYOUT_CHECK(offsetof(DensityResult, green) == 4 && offsetof(DensityResult, blue) == 8 &&
                      offsetof(DensityResult, visual) == 12, density_result_fields);
SPEKTREL_LAYOUT_CHECK(sizeof(ConditionSet) == 20, condition_set_size);
SPEKTREL_LAYOUT_CHECK(offsetof(ConditionSet, cond1) == 4 && offsetof(ConditionSet, cond2) == 8 &&
                      offsetof(ConditionSet, reserved) == 12, condition_set_fields);
SPEKTREL_LAYOUT_CHECK(sizeof(RawSignalBlock) == 528, raw_signal_block_size);
SPEKTREL_LAYOUT_CHECK(offsetof(RawSignalBlock, conditions) == 512, raw_signal_block_conditions);
SPEKTREL_LAYOUT_CHECK(offsetof(RawSignalBlock, reserved) == 524, raw_signal_block_reserved);
SPEKTREL_LAYOUT_CHECK(sizeof(RawSignalRecord) == 1584, raw_signal_record_size);
SPEKTREL_LAYOUT_CHECK(offsetof(RawSignalRecord, signal1) == 528 &&
                      offsetof(RawSignalRecord, signal2) == 1056, raw_signal_record_blocks);
SPEKTREL_LAYOUT_CHECK(sizeof(InstrumentRecord) == 42264, instrument_record_size);
SPEKTREL_LAYOUT_CHECK(offsetof(InstrumentRecord, driftScale) == 36, instrument_drift_scale);
SPEKTREL_LAYOUT_CHECK(offsetof(InstrumentRecord, pixelWavelength) == 224, instrument_pixel_wavelength);
SPEKTREL_LAYOUT_CHECK(offsetof(InstrumentRecord, linearCoefficients) == 3836, instrument_linear_coefficients);
SPEKTREL_LAYOUT_CHECK(offsetof(InstrumentRecord, cubicCoefficients) == 5884, instrument_cubic_coefficients);
SPEKTREL_LAYOUT_CHECK(offsetof(InstrumentRecord, driftReference) == 7944, instrument_drift_reference);
SPEKTREL_LAYOUT_CHECK(offsetof(InstrumentRecord, pixelGain) == 8980, instrument_pixel_gain);
SPEKTREL_LAYOUT_CHECK(offsetof(InstrumentRecord, interleaveMatrix) == 9496, instrument_interleave_matrix);
SPEKTREL_LAYOUT_CHECK(sizeof(CalibrationData) == 9360, calibration_size);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, bandIndex) == 4, calibration_band_index);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, wavelengthOffset) == 20, calibration_wavelength_offset);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, wavelengthShift) == 24, calibration_wavelength_shift);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, referenceSignal1) == 4140, calibration_reference_signal1);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, referenceSignal2) == 4652, calibration_reference_signal2);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, referenceConditions1) == 5184, calibration_reference_conditions1);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, referenceConditions2) == 5204, calibration_reference_conditions2);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, measuredConditions1) == 5224, calibration_measured_conditions1);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, measuredConditions2) == 5244, calibration_measured_conditions2);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, bandCoefficient1) == 5264, calibration_band_coefficient1);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, bandCoefficient2) == 5776, calibration_band_coefficient2);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, driftCoefficient) == 6288, calibration_drift_coefficient);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, signalOffset1) == 6800, calibration_signal_offset1);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, signalOffset2) == 7312, calibration_signal_offset2);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, compensatedOffset1) == 8336, calibration_compensated_offset1);
SPEKTREL_LAYOUT_CHECK(offsetof(CalibrationData, compensatedOffset2) == 8848, calibration_compensated_offset2);
SPEKTREL_LAYOUT_CHECK(sizeof(PreRadFactorResult) == 608, pre_rad_factor_result_size);
SPEKTREL_LAYOUT_CHECK(offsetof(PreRadFactorResult, preRadFactor2) == 152, pre_rad_factor2);
SPEKTREL_LAYOUT_CHECK(offsetof(PreRadFactorResult, reference1) == 304, pre_rad_reference1);
SPEKTREL_LAYOUT_CHECK(offsetof(PreRadFactorResult, reference2) == 456, pre_rad_reference2);

/* ------------------------------------------------------------------------
 * Illuminants
 * ---------------------------------------------------------------------- */

/* Points the illuminant registry at the built-in table (27 records).
 * Call once after loading, before _CalcVirRadianceFactor. Returns 0. */
SPEKTREL_API ResultCode _LoadIlluminantTable(void);

/* Installs illuminant 14 from a 5 nm distribution and builds its 2 and 10
 * degree weighting tables. 204 for null, 212 for an id other than 14. */
SPEKTREL_API ResultCode _RegUserIlluminant(const IlluminantSpd* illuminant);

/* Stores the VFS threshold (0.006 at load). No computation reads it. */
SPEKTREL_API void _SetVfsThreshold(float threshold);

/* ------------------------------------------------------------------------
 * Colour from a spectrum
 * ---------------------------------------------------------------------- */

/* Colour values of a 36-band spectrum as the request selects. The spectrum
 * is copied and never written. 0, 201, 204, 208 or 212; on failure the
 * request is left untouched. */
SPEKTREL_API ResultCode _SpectrumToColor(const float* spectrum, ColorRequest* request);

/* ------------------------------------------------------------------------
 * Colour difference, indices, density
 * ---------------------------------------------------------------------- */

/* Colour difference of sample against reference. dL, da and db are written
 * before the formula is checked. 0, 201, 204 or 208. */
SPEKTREL_API ResultCode _CalcDeltaE(DeltaEResult* result, const LabColor* sample,
                                    const LabColor* reference, int32_t formula,
                                    const DeltaEFactors* factors);

/* ISO brightness (types 0 and 2) or CIE whiteness and tint (type 1).
 * 0, 204 or 209. */
SPEKTREL_API ResultCode _SpectrumToIndex(const float* spectrum, IndexRequest* request,
                                         int32_t index);

/* Red, green, blue and visual densities of one status. 0, 204 or 207
 * (a channel without a positive sum holds SPEKTREL_NO_VALUE). */
SPEKTREL_API ResultCode _SpectrumToDensity(const float* spectrum, DensityResult* densities,
                                           int32_t status);

/* ------------------------------------------------------------------------
 * Calibration and virtual radiance factor
 * ---------------------------------------------------------------------- */

/* Pre-radiance factors and compensated references from one measurement.
 * Of the calibration record it writes only the measured conditions (every
 * call that passes the flag check) and the compensated offsets (once the
 * reference compensation runs); the output is written only on success.
 * 0, 103, 106 (flags lack 0x1 or 0x4, nothing written), 109 (null output,
 * after the run), 119, 120, 123, 124, or 204 (CALCOLOR_ERR_ARGUMENT) for a
 * null raw, instrument or calibration pointer, answered before anything is
 * read or written. */
SPEKTREL_API ResultCode _CalcPreRadFactor(const RawSignalRecord* raw,
                                          const InstrumentRecord* instrument,
                                          CalibrationData* calibration,
                                          PreRadFactorResult* output);

/* Radiance factor under a tabulated illuminant, 36 values 380..730 nm.
 * 0, 104 or 126; on failure the output is untouched. */
SPEKTREL_API ResultCode _CalcVirRadianceFactor(const PreRadFactorResult* input,
                                               float* radianceFactor, int32_t illuminant);

#ifdef __cplusplus
}
#endif

#endif /* SPEKTREL_H */
