/**
 * @file spektrel.h
 * @brief The public face of the Spektrel colour-calculation and calibration
 * library for the 128-pixel spectrophotometer.
 *
 * One C-compatible header (C99 and C++): the nine exports, the records that
 * cross the boundary with their fixed byte layouts, the selectors and the
 * result codes. Every record is a packed run of 32-bit words in the host's
 * byte order (int32_t and IEEE single precision); the layout checks compiled
 * with this header prove the byte offsets given here on every target.
 *
 * The library keeps every pointer only for the duration of the call, never
 * allocates, opens no file or device and starts no thread. Every export but
 * _SetVfsThreshold() returns a #ResultCode: #RESULT_OK (0) or a code of
 * #eCALIB_ERROR_TYPES (1xx) or #eCALCOLOR_ERROR_TYPES (2xx). Unless an export
 * says otherwise, its outputs are written only on success.
 *
 * @par Calling order
 * - _LoadIlluminantTable() once after loading, before any
 *   _CalcVirRadianceFactor() (until then every illuminant id answers
 *   #CALIB_ERR_ILLUMINANT). No other export needs it.
 * - _RegUserIlluminant() before anything that names #SPEKTREL_ILLUMINANT_USER (14);
 *   until then illuminant 14 is all zero.
 * - _SetVfsThreshold() at any time; it changes no result.
 *
 * @par Calling convention
 * Every export has C linkage and the C calling convention (cdecl: the caller
 * pops the arguments), on 32-bit Windows too, where the header names __cdecl
 * in every declaration. The exported names are exactly the nine below, with
 * their leading underscore and no decoration (no added underscore, no @
 * suffix), on every platform. Hosts that look the exports up by name use the
 * function types of @ref functiontypes.
 *
 * @par Threading
 * The library starts no threads and takes no locks. Calls that read only
 * built-in tables (_SpectrumToColor() with a built-in illuminant,
 * _CalcDeltaE(), _SpectrumToDensity(), _SpectrumToIndex()) may run
 * concurrently on any number of threads. _LoadIlluminantTable(),
 * _RegUserIlluminant() and _CalcPreRadFactor() write process-wide state: the
 * host serialises them against every call that reads that state
 * (illuminant 14, the registry used by _CalcVirRadianceFactor(), and other
 * _CalcPreRadFactor() calls, which share the pipeline's working arrays).
 */
#ifndef SPEKTREL_H
#define SPEKTREL_H

#include <stddef.h>
#include <stdint.h>

/** @cond */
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

/* Calling convention: the C convention (cdecl) on every target. Windows
 * compilers can make another the default (MSVC /Gz or /Gr, GCC -mrtd), which
 * on 32-bit x86 would pop the arguments differently from the library, so
 * there every declaration and function type names __cdecl. Elsewhere a
 * target has one C convention only. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  define SPEKTREL_CALL __cdecl
#else
#  define SPEKTREL_CALL
#endif
/** @endcond */

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Sizes and grids
 * ---------------------------------------------------------------------- */

/**
 * @defgroup grids Sizes, grids and markers
 * @brief The fixed wavelength grids and array sizes of the interface.
 * @{
 */

/** @brief Bands of a #Spectrum36: 380, 390, ..., 730 nm, band i at 380 + 10 i nm. */
#define SPEKTREL_SPECTRUM_BANDS 36
/** @brief Points of the 38-point grid 360, 370, ..., 730 nm (point k at 360 + 10 k nm)
 * of #PreRadFactorResult; a #Spectrum36 is this grid without its first two points. */
#define SPEKTREL_GRID_POINTS 38
/** @brief Samples of an illuminant record: 300, 305, ..., 780 nm (sample k at 300 + 5 k nm). */
#define SPEKTREL_ILLUMINANT_SAMPLES 97
/** @brief Pixels of the spectral sensor (index 0 to 127). */
#define SPEKTREL_PIXELS 128

/**
 * @brief "No value": the largest finite single-precision value, 3.4028235e38.
 *
 * Stored in a density channel whose filter sum is not positive
 * (_SpectrumToDensity()), in the colour temperature and locus distance of a
 * light source that has none (#COLOR_CCT), and inside the pipeline as the
 * ratio of a pixel whose reference is 0. Compare with equality; it is not
 * an infinity.
 */
#define SPEKTREL_NO_VALUE 3.4028235e38f

/**
 * @brief A 36-band spectrum, 380 to 730 nm in 10 nm steps (144 bytes).
 *
 * Index i holds 380 + 10 i nm. The values are reflectance (radiance) factors
 * on the scale where 1.0 is the perfect reflecting diffuser, not percent; on
 * the light-source path of _SpectrumToColor() (illuminant 240 or 241) they are
 * the source's spectral power. Every export that takes one copies the 36
 * values before use and never writes the caller's array.
 */
typedef float Spectrum36[SPEKTREL_SPECTRUM_BANDS];

/** @} */

/* ------------------------------------------------------------------------
 * Result codes
 * ---------------------------------------------------------------------- */

/**
 * @defgroup results Result codes
 * @brief What every export but _SetVfsThreshold() returns.
 * @{
 */

/**
 * @brief Result of every export but _SetVfsThreshold(): signed 32-bit.
 *
 * 0 (#RESULT_OK) is success; 1xx codes are #eCALIB_ERROR_TYPES (calibration
 * and radiance-factor side), 2xx codes #eCALCOLOR_ERROR_TYPES (colour side).
 */
typedef int32_t ResultCode;

/** @brief Success, for every export; the outputs are valid. */
#define RESULT_OK 0

/** @brief Result codes of the calibration and radiance-factor side
 * (_CalcPreRadFactor(), _CalcVirRadianceFactor()). */
enum eCALIB_ERROR_TYPES {
    /** 103, _CalcPreRadFactor(): a measurement signal could not be copied
     * into the pipeline's working arrays. Does not arise with the export's
     * own working copy. Only the measured conditions have been written. */
    CALIB_ERR_SIGNAL_COPY = 103,
    /** 104, _CalcVirRadianceFactor(): the illuminant id is not in the
     * registry (every id before _LoadIlluminantTable()); nothing is written. */
    CALIB_ERR_ILLUMINANT = 104,
    /** 106, _CalcPreRadFactor(): CalibrationData::flags lacks bit 0x1 or
     * bit 0x4; nothing is computed or written. */
    CALIB_ERR_CALIBRATION_FLAGS = 106,
    /** 109, _CalcPreRadFactor(): the output record (or the pixel wavelength
     * table) was missing at the final resampling, in practice a null
     * output; the calibration record has been updated all the same. */
    CALIB_ERR_OUTPUT = 109,
    /** 119, _CalcPreRadFactor(): the dark subtraction failed (a missing
     * array; does not arise with the export's working copy). */
    CALIB_ERR_DARK_SUBTRACTION = 119,
    /** 120, _CalcPreRadFactor(): CalibrationData::bandIndex is not
     * 0 <= i0 < i1 < i2 < i3 <= 127; checked before any pixel changes. */
    CALIB_ERR_DIFFERENCE_BAND = 120,
    /** 123, _CalcPreRadFactor(): a reference signal could not be compensated
     * for the measurement conditions: a condition polynomial was 0 or
     * negative at some pixel. */
    CALIB_ERR_REFERENCE_COMPENSATION = 123,
    /** 124, _CalcPreRadFactor(): the ratio computation failed: a drift
     * divisor was exactly 0 at some pixel (or a resampling had no input). */
    CALIB_ERR_RATIO = 124,
    /** 126, _CalcVirRadianceFactor(): the fluorescence model had no input
     * (a null input record, or a null output array); nothing is written. */
    CALIB_ERR_FLUORESCENCE = 126
};

/** @brief Result codes of the colour side (colour, difference, indices,
 * density, user illuminant). */
enum eCALCOLOR_ERROR_TYPES {
    /** 201: no weighting table for the illuminant id (ids other than 0 to
     * 14, 160, 240, 241) or a failed tristimulus sum (_SpectrumToColor());
     * a CMC weighting function below 1e-37 (_CalcDeltaE()); the user
     * weighting tables could not be built (_RegUserIlluminant()). */
    CALCOLOR_ERR_CALCULATION = 201,
    /** 204: a required pointer is null, or a selector is outside its range
     * or not allowed on the chosen path. Also _CalcPreRadFactor() with a
     * null raw, instrument or calibration pointer. */
    CALCOLOR_ERR_ARGUMENT = 204,
    /** 207, _SpectrumToDensity(): a filter-weighted sum was not positive;
     * that channel holds #SPEKTREL_NO_VALUE, the others are valid. */
    CALCOLOR_ERR_DENSITY = 207,
    /** 208: a colour-space conversion had no result: Yxy with
     * X + Y + Z below 1e-37, Hunter Lab with a white-point component or
     * Y/Yn below 1e-37 (_SpectrumToColor()); an LCh conversion failed
     * (_CalcDeltaE()). */
    CALCOLOR_ERR_CONVERSION = 208,
    /** 209, _SpectrumToIndex(): whiteness and tint cannot be given: the
     * colour behind them failed, the illuminant is not C, D50 or D65, or
     * the result lies outside the formula's range of validity. */
    CALCOLOR_ERR_INDEX = 209,
    /** 212: colour space 5 was requested on the reflectance path
     * (_SpectrumToColor()), or a user illuminant with an id other than 14
     * was offered (_RegUserIlluminant()). */
    CALCOLOR_ERR_UNSUPPORTED = 212
};

/** @} */

/* ------------------------------------------------------------------------
 * Selectors
 * ---------------------------------------------------------------------- */

/**
 * @defgroup selectors Selectors
 * @brief The integer choices the exports and records carry.
 * @{
 */

/** @brief ObserverIndex (signed 32-bit), carried in ColorRequest::observer and
 * in the first word of IndexRequest (observerOrBrightness.observer): every
 * value other than 0 counts as 10 degree. */
enum ObserverIndex {
    OBSERVER_2_DEGREE = 0,  /**< CIE 1931 standard colorimetric observer (2 degree) */
    OBSERVER_10_DEGREE = 1  /**< CIE 1964 supplementary standard colorimetric observer (10 degree) */
};

/**
 * @brief IlluminantId (signed 32-bit), carried in ColorRequest::illuminant,
 * IndexRequest::illuminant, IlluminantSpd::id and the illuminant argument of
 * _CalcVirRadianceFactor().
 *
 * The built-in table holds 27 records in this order: ids 0 to 13, 14, nine
 * records with id 23, 160, 161 and 255. Weighting tables for colour exist for
 * ids 0 to 14 and 160; 240 and 241 select the light-source path of
 * _SpectrumToColor(). The fluorescent lamps (6 to 13) start at 380 nm in the
 * CIE tables; the library extends them to 360 nm (zero below).
 *
 * The names carry the library's prefix because Windows' wingdi.h defines
 * ILLUMINANT_A, ILLUMINANT_D65 and others as macros with other values.
 */
enum IlluminantId {
    SPEKTREL_ILLUMINANT_A = 0,      /**< CIE standard illuminant A */
    SPEKTREL_ILLUMINANT_C = 1,      /**< CIE illuminant C */
    SPEKTREL_ILLUMINANT_D50 = 2,    /**< CIE illuminant D50 */
    SPEKTREL_ILLUMINANT_D65 = 3,    /**< CIE standard illuminant D65 */
    SPEKTREL_ILLUMINANT_ID50 = 4,   /**< CIE indoor daylight illuminant ID50 */
    SPEKTREL_ILLUMINANT_ID65 = 5,   /**< CIE indoor daylight illuminant ID65 */
    SPEKTREL_ILLUMINANT_F2 = 6,     /**< CIE fluorescent illuminant F2 */
    SPEKTREL_ILLUMINANT_F6 = 7,     /**< CIE fluorescent illuminant F6 */
    SPEKTREL_ILLUMINANT_F7 = 8,     /**< CIE fluorescent illuminant F7 */
    SPEKTREL_ILLUMINANT_F8 = 9,     /**< CIE fluorescent illuminant F8 */
    SPEKTREL_ILLUMINANT_F9 = 10,    /**< CIE fluorescent illuminant F9 */
    SPEKTREL_ILLUMINANT_F10 = 11,   /**< CIE fluorescent illuminant F10 */
    SPEKTREL_ILLUMINANT_F11 = 12,   /**< CIE fluorescent illuminant F11 */
    SPEKTREL_ILLUMINANT_F12 = 13,   /**< named after CIE fluorescent illuminant F12, but
                                         its weighting tables are the instrument's own
                                         data, not computed from the CIE F12
                                         distribution, and they give other colours:
                                         white point 104.34, 100, 38.20 (2 degree) and
                                         107.82, 100, 39.01 (10 degree) against CIE
                                         F12's 108.05, 100, 39.23 and 111.43, 100,
                                         40.35; colours of a ColorChecker chart differ
                                         by up to about 1.5 CIEDE2000. Use it to match
                                         the instrument; for CIE F12 itself, register
                                         its distribution with _RegUserIlluminant() */
    SPEKTREL_ILLUMINANT_USER = 14,  /**< the user illuminant, registered with
                                         _RegUserIlluminant(); all zero until then */
    SPEKTREL_ILLUMINANT_SPARE = 23, /**< all-zero spare records (nine of them);
                                         no weighting tables */
    SPEKTREL_ILLUMINANT_A_UV_CUT = 160,         /**< A behind an ultraviolet-cut filter */
    SPEKTREL_ILLUMINANT_A_UV_CUT_RECORD = 161,  /**< same distribution as 160, no weighting
                                                     tables (colour answers 201) */
    SPEKTREL_ILLUMINANT_LIGHT_SOURCE = 240,     /**< light-source path: the spectrum is the
                                                     source's own spectral power */
    SPEKTREL_ILLUMINANT_LIGHT_SOURCE_ALT = 241, /**< behaves as 240 */
    SPEKTREL_ILLUMINANT_END = 255               /**< terminates the illuminant table (all zero) */
};

/**
 * @brief ColorSpace (signed 32-bit), carried in ColorRequest::colorSpace.
 *
 * The reflectance path is every illuminant but 240 and 241; the light-source
 * path is 240 and 241. A value a path does not allow answers
 * #CALCOLOR_ERR_ARGUMENT (204); 5 on the reflectance path answers
 * #CALCOLOR_ERR_UNSUPPORTED (212).
 */
enum ColorSpace {
    COLOR_LAB = 0,        /**< CIELAB L*, a*, b*; reflectance path only */
    COLOR_LCH = 1,        /**< CIELCh L*, C*ab, hab in degrees (0 to under 360); reflectance path only */
    COLOR_XYZ = 2,        /**< X, Y, Z; both paths (light source: photometric, of the chosen observer) */
    COLOR_YXY = 3,        /**< x, y, Y; both paths (light source: x, y of the chosen observer, Y of 2 degree) */
    COLOR_HUNTER_LAB = 4, /**< Hunter L, a, b (1958 form): L = 100 sqrt(Y/Yn),
                               a = Ka (X/Xn - Y/Yn) / sqrt(Y/Yn), b = Kb (Y/Yn - Z/Zn) / sqrt(Y/Yn),
                               Ka = 175 sqrt(0.0102 Xn), Kb = 70 sqrt(0.00847 Zn) from the white
                               point of the illuminant and observer (Yn = 100; D65/10 degree:
                               Ka 172.09, Kb 66.74; C/2 degree: 175.03, 70.05); reflectance path only */
    COLOR_CCT = 6         /**< Y (2 degree), correlated colour temperature in K, signed distance
                               from the Planckian locus in CIE 1960 (u, v); light-source path only */
};

/** @brief DeltaEFormula, the formula argument of _CalcDeltaE(); compared as
 * unsigned, so negative values are out of range (204). */
enum DeltaEFormula {
    DELTA_E_CIE76 = 0,     /**< Euclidean distance in CIELAB (Delta E*ab); factors not read */
    DELTA_E_CMC = 1,       /**< CMC(l:c); factors l (DeltaEFactors::kL) and c (DeltaEFactors::kC) */
    DELTA_E_CIE94 = 2,     /**< CIE94; factors kL, kC, kH */
    DELTA_E_CIEDE2000 = 3, /**< CIEDE2000 (CIE 142-2001); factors kL, kC, kH */
    DELTA_E_CIE76_ALT = 4  /**< the same computation as 0 */
};

/** @brief IndexType, the index argument of _SpectrumToIndex(); other values
 * answer 204. */
enum IndexType {
    INDEX_BRIGHTNESS = 0,     /**< ISO 2470 blue reflectance factor R457, percent */
    INDEX_WHITENESS_TINT = 1, /**< CIE whiteness W and tint T */
    INDEX_BRIGHTNESS_ALT = 2  /**< the same computation as 0 */
};

/**
 * @brief DensityStatus, the status argument of _SpectrumToDensity(); compared
 * as unsigned, 0 to 4 valid.
 *
 * Each status selects one set of red, green and blue responses; the visual
 * response (illuminant A times V(lambda), ISO visual density) is the same for
 * all. Every response sums to 100, so a spectrum of constant 1.0 has density 0.
 */
enum DensityStatus {
    DENSITY_STATUS_0 = 0, /**< wide band */
    DENSITY_STATUS_1 = 1, /**< wide band; red as status 0, green as status 0 but for one
                               weight at 480 nm, narrower blue */
    DENSITY_STATUS_2 = 2, /**< status 2 responses */
    DENSITY_STATUS_3 = 3, /**< narrow band, ISO 5-3 Status I (625, 535, 430 nm) */
    DENSITY_STATUS_4 = 4  /**< wide band */
};

/** @} */

/* ------------------------------------------------------------------------
 * Records
 * ---------------------------------------------------------------------- */

/**
 * @defgroup records Records
 * @brief The records that cross the boundary; byte offsets are part of the
 * interface. Regions marked "not used" belong to the host and are never read
 * or written by the library.
 * @{
 */

/** @brief One relative spectral power distribution at 300, 305, ..., 780 nm
 * (392 bytes); a record of the illuminant table and the argument of
 * _RegUserIlluminant(). */
typedef struct IlluminantSpd {
    int32_t id;                                /**< byte 0: the #IlluminantId; must be 14 for
                                                    _RegUserIlluminant() */
    float power[SPEKTREL_ILLUMINANT_SAMPLES];  /**< byte 4: relative spectral power, any scale,
                                                    sample k at 300 + 5 k nm (97 values) */
} IlluminantSpd;

/**
 * @brief A colour request (24 bytes): the caller fills the three selectors,
 * the library writes the three values on success only.
 *
 * | colorSpace | value1, value2, value3 (reflectance path) | light-source path (240, 241) |
 * |---|---|---|
 * | 0 #COLOR_LAB | L*, a*, b* | 204 |
 * | 1 #COLOR_LCH | L*, C*ab, hab (degrees) | 204 |
 * | 2 #COLOR_XYZ | X, Y, Z (Y = 100 for the perfect diffuser) | X, Y, Z of the chosen observer |
 * | 3 #COLOR_YXY | x, y, Y | x, y of the chosen observer, Y of 2 degree |
 * | 4 #COLOR_HUNTER_LAB | Hunter L, a, b | 204 |
 * | 5 | 212 | 204 |
 * | 6 #COLOR_CCT | 204 | Y of 2 degree, CCT in K, distance from the locus |
 * | other | 204 | 204 |
 */
typedef struct ColorRequest {
    int32_t colorSpace; /**< byte 0, in: #ColorSpace */
    int32_t observer;   /**< byte 4, in: #ObserverIndex (non-zero means 10 degree) */
    int32_t illuminant; /**< byte 8, in: #IlluminantId */
    float value1;       /**< byte 12, out: first result (L*, X, x or Y, see the table) */
    float value2;       /**< byte 16, out: second result (a*, C*ab, Y, y or CCT in K) */
    float value3;       /**< byte 20, out: third result (b*, hab in degrees, Z, Y or locus distance) */
} ColorRequest;

/** @brief An index request (16 bytes). The first word is read as the observer
 * by the whiteness (index type 1) and overwritten with the brightness by
 * types 0 and 2. */
typedef struct IndexRequest {
    /** byte 0: observer in (type 1) or brightness out (types 0 and 2). */
    union {
        int32_t observer;  /**< byte 0, in, whiteness: #ObserverIndex (non-zero means 10 degree) */
        float brightness;  /**< byte 0, out, brightness: ISO 2470 R457, percent (100 for the
                                perfect diffuser) */
    } observerOrBrightness;
    int32_t illuminant;    /**< byte 4, in, whiteness: 1 (C), 2 (D50) or 3 (D65); others give 209 */
    float whiteness;       /**< byte 8, out, whiteness: CIE whiteness W */
    float tint;            /**< byte 12, out, whiteness: CIE tint T */
} IndexRequest;

/** @brief A CIELAB colour (12 bytes). */
typedef struct LabColor {
    float L; /**< byte 0: CIE lightness L* */
    float a; /**< byte 4: a* */
    float b; /**< byte 8: b* */
} LabColor;

/** @brief Parametric factors of _CalcDeltaE() (12 bytes): kL, kC, kH for CIE94
 * and CIEDE2000; l, c for CMC(l:c). Not validated: a zero factor divides by 0. */
typedef struct DeltaEFactors {
    float kL; /**< byte 0: kL (CIE94, CIEDE2000) or the lightness weight l (CMC) */
    float kC; /**< byte 4: kC (CIE94, CIEDE2000) or the chroma weight c (CMC) */
    float kH; /**< byte 8: kH (CIE94, CIEDE2000); not read by CMC */
} DeltaEFactors;

/** @brief A colour difference and its plain CIELAB components, sample minus
 * reference (16 bytes). */
typedef struct DeltaEResult {
    float dE; /**< byte 0: total difference in the selected formula */
    float dL; /**< byte 4: Delta L* = L*(sample) - L*(reference), whatever the formula */
    float da; /**< byte 8: Delta a* */
    float db; /**< byte 12: Delta b* */
} DeltaEResult;

/** @brief Four reflection densities (16 bytes), each 2 - log10 of the
 * response-weighted sum; #SPEKTREL_NO_VALUE where that sum is not positive. */
typedef struct DensityResult {
    float red;    /**< byte 0: red response of the status (cyan density) */
    float green;  /**< byte 4: green response of the status (magenta density) */
    float blue;   /**< byte 8: blue response of the status (yellow density) */
    float visual; /**< byte 12: visual response, the same for every status */
} DensityResult;

/** @brief Three condition values with two reserved words (20 bytes), in the
 * instrument's own units; zero reserved words whenever the library builds a
 * set. */
typedef struct ConditionSet {
    float cond0;          /**< byte 0: used as it stands (the drift term and the
                               reference-time term of the condition factor) */
    float cond1;          /**< byte 4: used minus 11000 in the linear part of the
                               condition factor */
    float cond2;          /**< byte 8: used minus 11000 in the cubic part of the
                               condition factor */
    uint32_t reserved[2]; /**< byte 12: not read; written as zero */
} ConditionSet;

/** @brief One raw reading of the sensor (528 bytes). */
typedef struct RawSignalBlock {
    float pixels[SPEKTREL_PIXELS];  /**< byte 0: raw value of pixels 0 to 127, sensor units */
    float conditions[3];            /**< byte 512: cond0, cond1, cond2 in force during this
                                         reading (those of the dark reading are not used) */
    uint32_t reserved;              /**< byte 524: never read */
} RawSignalBlock;

/** @brief The three raw readings of one measurement (1584 bytes); read only,
 * copied before use. */
typedef struct RawSignalRecord {
    RawSignalBlock dark;    /**< byte 0: dark reading */
    RawSignalBlock signal1; /**< byte 528: reading under measurement condition 1 */
    RawSignalBlock signal2; /**< byte 1056: reading under measurement condition 2 */
} RawSignalRecord;

/**
 * @brief The instrument's characterisation record, as far as the library
 * reads it (42264 bytes); read only.
 *
 * The condition factor scales each reference pixel by now / ref with
 * now = L0 b2^3 + L1 b2^2 + L2 b2 + L3 + lin and
 * ref = L1 a2^2 + L0 a2^3 + L2 a2 + L3 + (a1 K0 + K1), where b2 and a2 are the
 * measured and reference cond2 minus 11000, a1 the reference cond1 minus 11000
 * and lin the linear part built from K0 to K3; both polynomials must be
 * positive at every pixel (else 123).
 */
typedef struct InstrumentRecord {
    uint8_t reserved0[36];                        /**< byte 0: not used (36 bytes) */
    float driftScale;                             /**< byte 36: scale of the drift term
                                                       x = (cond0 - driftReference) * driftScale */
    uint8_t reserved1[184];                       /**< byte 40: not used (184 bytes) */
    float pixelWavelength[SPEKTREL_PIXELS];       /**< byte 224: nominal wavelength of each pixel, nm,
                                                       strictly increasing */
    uint8_t reserved2[3100];                      /**< byte 736: not used (3100 bytes) */
    float linearCoefficients[4][SPEKTREL_PIXELS]; /**< byte 3836: rows K0 (3836), K1 (4348), K2 (4860),
                                                       K3 (5372) of the linear part of the condition
                                                       factor, per pixel; K3[0] is instead the
                                                       reference value of cond0 */
    float cubicCoefficients[4][SPEKTREL_PIXELS];  /**< byte 5884: rows L0 (5884), L1 (6396), L2 (6908),
                                                       L3 (7420) of the cubic part, per pixel */
    uint8_t reserved3[12];                        /**< byte 7932: not used (12 bytes) */
    float driftReference;                         /**< byte 7944: value of cond0 at which the drift
                                                       term vanishes */
    uint8_t reserved4[1032];                      /**< byte 7948: not used (1032 bytes) */
    float pixelGain[SPEKTREL_PIXELS];             /**< byte 8980: per-pixel gain, dimensionless */
    uint8_t reserved5[4];                         /**< byte 9492: not used (4 bytes) */
    float interleaveMatrix[SPEKTREL_PIXELS * 64]; /**< byte 9496: pixel-mixing matrix, 128 rows of 64
                                                       (row r, column j at r * 64 + j); output pixel r
                                                       mixes the input pixels of its own parity,
                                                       input pixel c with column c / 2 */
} InstrumentRecord;

/** @brief The calibration record, as far as the library reads and writes it
 * (9360 bytes). Every call of _CalcPreRadFactor() that passes the flag check
 * writes the measured conditions and the compensated offsets, and no other
 * field. */
typedef struct CalibrationData {
    int32_t flags;                               /**< byte 0: validity flags; bits 0x1 and 0x4
                                                      both required (else 106), others ignored */
    int32_t bandIndex[4];                        /**< byte 4: pixel indices i0, i1 (sum range) and
                                                      i2, i3 (correction range) of the
                                                      difference-band correction;
                                                      0 <= i0 < i1 < i2 < i3 <= 127 (else 120) */
    float wavelengthOffset;                      /**< byte 20: fixed part of the displacement of
                                                      the pixels' real wavelengths, nm */
    float wavelengthShift;                       /**< byte 24: variable part of that displacement,
                                                      nm; the real wavelength of pixel i is
                                                      pixelWavelength[i] - (wavelengthOffset +
                                                      wavelengthShift) */
    uint8_t reserved0[4112];                     /**< byte 28: not used (4112 bytes) */
    float referenceSignal1[SPEKTREL_PIXELS];     /**< byte 4140: reference signal of condition 1,
                                                      in the converted pixel domain (1000 times
                                                      the dark-subtracted raw scale) */
    float referenceSignal2[SPEKTREL_PIXELS];     /**< byte 4652: reference signal of condition 2 */
    uint8_t reserved1[20];                       /**< byte 5164: not used (20 bytes) */
    ConditionSet referenceConditions1;           /**< byte 5184: conditions when referenceSignal1
                                                      was taken */
    ConditionSet referenceConditions2;           /**< byte 5204: conditions when referenceSignal2
                                                      was taken */
    ConditionSet measuredConditions1;            /**< byte 5224, written: the conditions of
                                                      RawSignalRecord::signal1 */
    ConditionSet measuredConditions2;            /**< byte 5244, written: the conditions of
                                                      RawSignalRecord::signal2 */
    float bandCoefficient1[SPEKTREL_PIXELS];     /**< byte 5264: difference-band coefficient per
                                                      pixel for signal 1 */
    float bandCoefficient2[SPEKTREL_PIXELS];     /**< byte 5776: difference-band coefficient per
                                                      pixel for signal 2 */
    float driftCoefficient[SPEKTREL_PIXELS];     /**< byte 6288: per-pixel drift coefficient; pixel
                                                      i is divided by driftCoefficient[i] * x + 1
                                                      (a divisor of exactly 0 gives 124) */
    float signalOffset1[SPEKTREL_PIXELS];        /**< byte 6800: subtracted from the converted
                                                      signal of condition 1 */
    float signalOffset2[SPEKTREL_PIXELS];        /**< byte 7312: subtracted from the converted
                                                      signal of condition 2 */
    uint8_t reserved2[512];                      /**< byte 7824: not used (512 bytes) */
    float compensatedOffset1[SPEKTREL_PIXELS];   /**< byte 8336, written: signalOffset1 compensated
                                                      for the measurement conditions */
    float compensatedOffset2[SPEKTREL_PIXELS];   /**< byte 8848, written: signalOffset1 plus the
                                                      change the compensation made to it (equal
                                                      to compensatedOffset1 up to rounding) */
} CalibrationData;

/** @brief Pre-radiance factors and compensated references on the 38-point grid
 * 360, 370, ..., 730 nm (608 bytes); element k at 360 + 10 k nm. Written by
 * _CalcPreRadFactor() on success, read by _CalcVirRadianceFactor(). */
typedef struct PreRadFactorResult {
    float preRadFactor1[SPEKTREL_GRID_POINTS]; /**< byte 0: pre-radiance factor of condition 1,
                                                    1.0 = the perfect diffuser */
    float preRadFactor2[SPEKTREL_GRID_POINTS]; /**< byte 152: pre-radiance factor of condition 2 */
    float reference1[SPEKTREL_GRID_POINTS];    /**< byte 304: compensated reference signal of
                                                    condition 1 (converted pixel domain); the
                                                    relative power of illumination 1 */
    float reference2[SPEKTREL_GRID_POINTS];    /**< byte 456: compensated reference signal of
                                                    condition 2 */
} PreRadFactorResult;

/** @} */

/** @cond */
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
/** @endcond */

/* ------------------------------------------------------------------------
 * Illuminants
 * ---------------------------------------------------------------------- */

/**
 * @defgroup illuminants Illuminants and settings
 * @brief Process-wide set-up: the illuminant registry, the user illuminant,
 * the VFS threshold.
 * @{
 */

/**
 * @brief Points the illuminant registry at the built-in table (27 records,
 * up to and including the terminating id 255).
 *
 * Call once after loading, before any _CalcVirRadianceFactor(); calling it
 * again does the same again. No other export reads the registry: colour,
 * density, index and colour-difference calls work without it.
 *
 * @return #RESULT_OK, always.
 *
 * @par Concurrency
 * Writes the process-wide registry: serialise it against
 * _CalcVirRadianceFactor().
 */
SPEKTREL_API ResultCode SPEKTREL_CALL _LoadIlluminantTable(void);

/**
 * @brief Installs illuminant 14 from a 5 nm distribution and builds its
 * 2 and 10 degree weighting tables.
 *
 * The 97 values (not the id) are copied into the id-14 record of the
 * illuminant table, where _CalcVirRadianceFactor() finds it, and from them the
 * 10 nm weighting tables for both observers are built by the
 * Lagrange-coefficient method of ASTM E2022 (third-degree interpolation of the
 * 5 nm values to 1 nm, weights not rounded, normalised to Y = 100; the white
 * point is the sum of the weights). The scale of the values does not matter.
 * Only the values from 355 nm up have an effect (355 nm only on 361 to
 * 364 nm). A later call replaces the illuminant; there is no way to
 * unregister. A distribution whose ybar-weighted sum is not positive is
 * accepted and yields all-zero tables.
 *
 * @param[in] illuminant Distribution to install; its IlluminantSpd::id must be
 *            #SPEKTREL_ILLUMINANT_USER (14). Read only during the call.
 *
 * @retval RESULT_OK                the distribution and both tables are replaced.
 * @retval CALCOLOR_ERR_ARGUMENT    (204) @p illuminant is null; nothing written.
 * @retval CALCOLOR_ERR_UNSUPPORTED (212) the id is not 14; nothing written.
 * @retval CALCOLOR_ERR_CALCULATION (201) the tables could not be built (does not
 *         arise with the fixed grids); the distribution is stored, the previous
 *         tables are kept.
 *
 * @par Concurrency
 * Writes the user record and both user tables without a lock: it must not
 * overlap another registration or any call that uses illuminant 14
 * (_SpectrumToColor(), _SpectrumToIndex(), _CalcVirRadianceFactor()).
 */
SPEKTREL_API ResultCode SPEKTREL_CALL _RegUserIlluminant(const IlluminantSpd* illuminant);

/**
 * @brief Stores the VFS threshold (0.006 at load).
 *
 * No computation of the library reads the value: results are bit-identical
 * with or without the call. It may be called at any time.
 *
 * @param[in] threshold The new threshold.
 */
SPEKTREL_API void SPEKTREL_CALL _SetVfsThreshold(float threshold);

/** @} */

/* ------------------------------------------------------------------------
 * Colour from a spectrum
 * ---------------------------------------------------------------------- */

/**
 * @defgroup colour Colour from a spectrum
 * @brief Tristimulus values and colour spaces of a #Spectrum36.
 * @{
 */

/**
 * @brief Colour values of a 36-band spectrum as the request selects.
 *
 * Reflectance path (every illuminant but 240 and 241): the spectrum is a
 * reflectance factor (1.0 = perfect diffuser). It is weighted with the 10 nm
 * weighting table of the illuminant and observer (360 to 780 nm; the 380 nm
 * value stands in for 360 and 370 nm, the 730 nm value for 740 to 780 nm);
 * a sum below 1e-37 counts as 0. The colour space then uses the white point of
 * the same table. Light-source path (240, 241): the spectrum is the source's
 * spectral power. It is put on a 5 nm grid from 360 nm (360 to 375 nm hold the
 * 380 nm value, each point between two bands is their mean) and summed with
 * the 1 nm colour-matching functions of both observers every 5 nm up to
 * 780 nm (730 nm holding to 780 nm), times 683 lm/W, the 5 nm step and 0.001.
 * The colour temperature of #COLOR_CCT is given only from 2300 to 20000 K
 * within 0.1 of the locus, else both values are #SPEKTREL_NO_VALUE and the
 * result is still 0.
 *
 * Arithmetic is double precision on the single-precision inputs; the three
 * results are rounded to single precision when stored.
 *
 * @param[in]     spectrum 36 values, 380 to 730 nm (#Spectrum36); copied, never written.
 * @param[in,out] request  Selectors in (ColorRequest::colorSpace,
 *                ColorRequest::observer, ColorRequest::illuminant); values out.
 *
 * @retval RESULT_OK                value1 to value3 written, the selectors unchanged.
 * @retval CALCOLOR_ERR_ARGUMENT    (204) a null pointer, or a colour space the path
 *         does not allow.
 * @retval CALCOLOR_ERR_CALCULATION (201) no weighting table for the illuminant
 *         (ids other than 0 to 14, 160, 240, 241, for example 161, 23, 255).
 * @retval CALCOLOR_ERR_CONVERSION  (208) Yxy of X + Y + Z below 1e-37, or Hunter Lab
 *         with Y/Yn below 1e-37 (a black sample, or illuminant 14 before
 *         registration).
 * @retval CALCOLOR_ERR_UNSUPPORTED (212) colour space 5 on the reflectance path.
 *
 * On every failure the request is left untouched.
 *
 * @par Concurrency
 * Re-entrant for every illuminant but 14, whose tables _RegUserIlluminant()
 * replaces.
 */
SPEKTREL_API ResultCode SPEKTREL_CALL _SpectrumToColor(const float* spectrum,
                                                       ColorRequest* request);

/** @} */

/* ------------------------------------------------------------------------
 * Colour difference, indices, density
 * ---------------------------------------------------------------------- */

/**
 * @defgroup difference Colour difference, indices and density
 * @brief Stateless computations on CIELAB colours and 36-band spectra.
 * @{
 */

/**
 * @brief Colour difference of a sample against a reference.
 *
 * The components dL, da, db are always the plain CIELAB differences (sample
 * minus reference) and are written before the formula is checked. CMC(l:c)
 * and CIE94 take their weighting functions from the reference alone, so
 * swapping the two colours changes their totals; Delta E*ab and CIEDE2000
 * are symmetric. Double precision throughout, results rounded to single.
 *
 * @param[out] result    Receives dE, dL, da, db.
 * @param[in]  sample    The colour judged.
 * @param[in]  reference The standard it is judged against.
 * @param[in]  formula   #DeltaEFormula, 0 to 4 (compared as unsigned).
 * @param[in]  factors   Parametric factors; may be null for formulas 0 and 4.
 *
 * @retval RESULT_OK                dE, dL, da, db written.
 * @retval CALCOLOR_ERR_ARGUMENT    (204) @p result, @p sample or @p reference null
 *         (nothing written); or @p formula out of range, or @p factors null for
 *         formulas 1 to 3 (dL, da, db written, dE not).
 * @retval CALCOLOR_ERR_CALCULATION (201) CMC: a weighting function SL, SC or SH
 *         below 1e-37 (dL, da, db written, dE not).
 * @retval CALCOLOR_ERR_CONVERSION  (208) an LCh conversion failed (does not arise
 *         in practice; dL, da, db written).
 *
 * @par Concurrency
 * Re-entrant; shares no state.
 */
SPEKTREL_API ResultCode SPEKTREL_CALL _CalcDeltaE(DeltaEResult* result, const LabColor* sample,
                                                  const LabColor* reference, int32_t formula,
                                                  const DeltaEFactors* factors);

/**
 * @brief ISO brightness (types 0 and 2) or CIE whiteness and tint (type 1).
 *
 * Brightness: 100 times the mean of the spectrum weighted with the ISO 2470
 * R457 weights (400 to 510 nm), into the first word of the request; the other
 * words are not touched. Whiteness: Y, x, y of the spectrum under the
 * request's illuminant (C, D50 or D65) and observer, then
 * W = Y + 800 (xn - x) + 1700 (yn - y) and T = k (xn - x) - 650 (yn - y) with
 * k = 1000 for 2 degree and 900 for 10 degree; valid only when 40 < W < 5 Y - 280
 * and |T| < 3. W and T go into the third and fourth words; the first two are
 * not touched.
 *
 * @param[in]     spectrum 36 values, 380 to 730 nm (#Spectrum36); copied, never written.
 * @param[in,out] request  As IndexRequest describes for the chosen type.
 * @param[in]     index    #IndexType: 0, 1 or 2.
 *
 * @retval RESULT_OK             the result words written.
 * @retval CALCOLOR_ERR_ARGUMENT (204) a null pointer or @p index not 0 to 2; the
 *         request is untouched.
 * @retval CALCOLOR_ERR_INDEX    (209) the colour behind the whiteness failed, the
 *         illuminant is not 1, 2 or 3, or W or T lies outside the range of
 *         validity; the request is untouched.
 *
 * @par Concurrency
 * Re-entrant; reads only built-in tables, except that a whiteness request
 * naming illuminant 14 reads the user tables (and then answers 209): such a
 * request must not overlap _RegUserIlluminant().
 */
SPEKTREL_API ResultCode SPEKTREL_CALL _SpectrumToIndex(const float* spectrum, IndexRequest* request,
                                                       int32_t index);

/**
 * @brief Red, green, blue and visual reflection densities of one status.
 *
 * Each density is 2 - log10(S), S the response-weighted sum of the 36 bands
 * accumulated in single precision (the logarithm in double, rounded to single
 * before the subtraction). All four channels are always computed.
 *
 * @param[in]  spectrum  36 values, 380 to 730 nm (#Spectrum36); copied, never written.
 * @param[out] densities Receives the four densities.
 * @param[in]  status    #DensityStatus, 0 to 4 (compared as unsigned).
 *
 * @retval RESULT_OK             all four densities written.
 * @retval CALCOLOR_ERR_ARGUMENT (204) a null pointer or @p status out of range;
 *         @p densities is untouched.
 * @retval CALCOLOR_ERR_DENSITY  (207) the sum of one or more channels was not
 *         positive: those channels hold #SPEKTREL_NO_VALUE, the others hold
 *         valid densities.
 *
 * @par Concurrency
 * Re-entrant; reads only built-in tables.
 */
SPEKTREL_API ResultCode SPEKTREL_CALL _SpectrumToDensity(const float* spectrum,
                                                         DensityResult* densities,
                                                         int32_t status);

/** @} */

/* ------------------------------------------------------------------------
 * Calibration and virtual radiance factor
 * ---------------------------------------------------------------------- */

/**
 * @defgroup calibration Calibration and virtual radiance factor
 * @brief From the sensor's raw readings to a radiance factor under an
 * illuminant.
 * @{
 */

/**
 * @brief Pre-radiance factors and compensated references from one measurement.
 *
 * Subtracts the dark reading, applies the difference-band correction,
 * compensates both reference signals for the measurement conditions, moves
 * each signal from the wavelengths the pixels really see onto their nominal
 * wavelengths, divides it by the drift term, mixes it with the interleave
 * matrix, subtracts the signal offset, applies the gain, scales it by 1000,
 * divides it by its reference (0 below 360 nm; 1 for 0/0; #SPEKTREL_NO_VALUE
 * for x/0), smooths it (0.25, 0.5, 0.25) and resamples the four 128-pixel
 * results onto the 38-point grid by 4-point Lagrange interpolation (points
 * below pixel 0 extrapolated from pixels 0 to 3, points at or above pixel 127
 * take its value). Single precision throughout; only the powers in the
 * condition polynomials are taken in double and rounded to single.
 *
 * Every call that passes the flag check writes the measured conditions and
 * the compensated offsets into the calibration record, and nothing else of
 * it; the output is written only on success.
 *
 * @param[in]     raw         The dark reading and the two measurement readings;
 *                            copied, never written.
 * @param[in]     instrument  The instrument's characterisation record; read only.
 * @param[in,out] calibration The calibration record; CalibrationData::measuredConditions1,
 *                            CalibrationData::measuredConditions2,
 *                            CalibrationData::compensatedOffset1 and
 *                            CalibrationData::compensatedOffset2 are written.
 * @param[out]    output      Receives the four 38-point arrays.
 *
 * @retval RESULT_OK                        @p output written.
 * @retval CALCOLOR_ERR_ARGUMENT             (204) @p raw, @p instrument or @p calibration
 *         null; answered before anything is read or written.
 * @retval CALIB_ERR_CALIBRATION_FLAGS      (106) flags lack 0x1 or 0x4; nothing written.
 * @retval CALIB_ERR_DIFFERENCE_BAND        (120) band indices not strictly increasing
 *         within 0 to 127; measured conditions written.
 * @retval CALIB_ERR_REFERENCE_COMPENSATION (123) a condition polynomial was not
 *         positive; measured conditions and possibly compensatedOffset1 written.
 * @retval CALIB_ERR_RATIO                  (124) a drift divisor was exactly 0;
 *         measured conditions and compensated offsets written.
 * @retval CALIB_ERR_OUTPUT                 (109) @p output null, found after the run;
 *         the calibration record is updated as on success.
 * @retval CALIB_ERR_SIGNAL_COPY            (103) a measurement signal could not be
 *         copied; guards a missing working array and does not arise through this
 *         export.
 * @retval CALIB_ERR_DARK_SUBTRACTION       (119) the dark subtraction failed; likewise
 *         does not arise through this export.
 *
 * @par Concurrency
 * Writes process-wide pipeline state (compensation arrays kept between calls):
 * two calls must never overlap, and the host must not touch the calibration
 * record while a call runs.
 */
SPEKTREL_API ResultCode SPEKTREL_CALL _CalcPreRadFactor(const RawSignalRecord* raw,
                                                        const InstrumentRecord* instrument,
                                                        CalibrationData* calibration,
                                                        PreRadFactorResult* output);

/**
 * @brief Radiance factor of the sample under a tabulated illuminant, 36 values
 * 380 to 730 nm (the virtual radiance factor).
 *
 * The two measured pre-radiance factors are blended per wavelength by where
 * the built-in fluorescent reference's fluorescence under the wanted
 * illuminant lies between its fluorescence under the two measurement
 * illuminations (PreRadFactorResult::reference1 and
 * PreRadFactorResult::reference2 taken as their relative power). The model
 * fluoresces from 370 to 610 nm under excitation up to 450 nm: 380 and
 * 390 nm take condition 2, 400 to 610 nm the blend (which may extrapolate),
 * 620 to 720 nm the mean of the two, and 730 nm is always
 * 2 v(720) - v(710). When the two measurements differ: illuminant 160 repeats
 * the 400 nm value at 380 and 390 nm, and ids 14 to 23 clear every band where
 * the illuminant has no positive power and fill the leading zeros with the
 * first value left. Finally every value below -0.02 is raised to -0.02 (there
 * is no upper bound). Single precision throughout.
 *
 * @param[in]  input          The result of _CalcPreRadFactor().
 * @param[out] radianceFactor 36 writable values (#Spectrum36 layout).
 * @param[in]  illuminant     #IlluminantId; any id of the registry (0 to 14, 23,
 *                            160, 161, 255).
 *
 * @retval RESULT_OK              the 36 values written.
 * @retval CALIB_ERR_ILLUMINANT   (104) the id is not in the registry (every id before
 *         _LoadIlluminantTable(); 240 and 241 always); output untouched.
 * @retval CALIB_ERR_FLUORESCENCE (126) @p input or @p radianceFactor null; output
 *         untouched. Wins over 104.
 *
 * Zero illuminant power is not trapped: where an illuminant has no power
 * between 400 and 610 nm (id 255; 23 and an unregistered 14 when the two
 * measurements are bit-identical) the values there are not finite, with
 * result 0 (a not-a-number is not raised to -0.02).
 *
 * @par Concurrency
 * Reads the registry and the user illuminant without a lock: serialise it
 * against _LoadIlluminantTable() and _RegUserIlluminant(). Once the table is
 * loaded, calls of this export may run concurrently with each other.
 */
SPEKTREL_API ResultCode SPEKTREL_CALL _CalcVirRadianceFactor(const PreRadFactorResult* input,
                                                             float* radianceFactor, int32_t illuminant);

/** @} */

/* ------------------------------------------------------------------------
 * Function types
 * ---------------------------------------------------------------------- */

/**
 * @defgroup functiontypes Function types for hosts that load by name
 * @brief The type of each export, for a host that looks the exports up at run
 * time (dlsym() on Linux, GetProcAddress() on Windows) instead of linking.
 *
 * Each type is the export's exact signature with the C calling convention
 * (cdecl, named on Windows). A looked-up address is copied into a pointer of
 * its type, for example with memcpy(), since ISO C has no conversion from
 * dlsym()'s object pointer to a function pointer.
 * @{
 */

/** @brief Type of _LoadIlluminantTable(), exported as "_LoadIlluminantTable". */
typedef ResultCode (SPEKTREL_CALL* SpektrelLoadIlluminantTableFunction)(void);
/** @brief Type of _RegUserIlluminant(), exported as "_RegUserIlluminant". */
typedef ResultCode (SPEKTREL_CALL* SpektrelRegUserIlluminantFunction)(const IlluminantSpd* illuminant);
/** @brief Type of _SetVfsThreshold(), exported as "_SetVfsThreshold". */
typedef void (SPEKTREL_CALL* SpektrelSetVfsThresholdFunction)(float threshold);
/** @brief Type of _SpectrumToColor(), exported as "_SpectrumToColor". */
typedef ResultCode (SPEKTREL_CALL* SpektrelSpectrumToColorFunction)(const float* spectrum,
                                                                    ColorRequest* request);
/** @brief Type of _CalcDeltaE(), exported as "_CalcDeltaE". */
typedef ResultCode (SPEKTREL_CALL* SpektrelCalcDeltaEFunction)(DeltaEResult* result,
                                                               const LabColor* sample,
                                                               const LabColor* reference,
                                                               int32_t formula,
                                                               const DeltaEFactors* factors);
/** @brief Type of _SpectrumToIndex(), exported as "_SpectrumToIndex". */
typedef ResultCode (SPEKTREL_CALL* SpektrelSpectrumToIndexFunction)(const float* spectrum,
                                                                    IndexRequest* request,
                                                                    int32_t index);
/** @brief Type of _SpectrumToDensity(), exported as "_SpectrumToDensity". */
typedef ResultCode (SPEKTREL_CALL* SpektrelSpectrumToDensityFunction)(const float* spectrum,
                                                                      DensityResult* densities,
                                                                      int32_t status);
/** @brief Type of _CalcPreRadFactor(), exported as "_CalcPreRadFactor". */
typedef ResultCode (SPEKTREL_CALL* SpektrelCalcPreRadFactorFunction)(
    const RawSignalRecord* raw, const InstrumentRecord* instrument, CalibrationData* calibration,
    PreRadFactorResult* output);
/** @brief Type of _CalcVirRadianceFactor(), exported as "_CalcVirRadianceFactor". */
typedef ResultCode (SPEKTREL_CALL* SpektrelCalcVirRadianceFactorFunction)(
    const PreRadFactorResult* input, float* radianceFactor, int32_t illuminant);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* SPEKTREL_H */
