// Where the AF area fields of a Nikon AFInfo2 block lie, by the block's version.
//
// AFInfo2  [0] version, 4 ASCII characters  [4] contrast-detect AF byte
//          [start] u16 AF image width, height, AF area centre x, y, area width, height

/**
 * version → {start, contrast}: the fields' first offset and the contrast-detect
 * byte values under which they are recorded (absent: any value).
 * @type {Object<string, {start: number, contrast?: number[]}>}
 */
export const NIKON_AF_FIELDS = {
  '0100': { start: 16, contrast: [1] },
  '0101': { start: 70, contrast: [1] },
  '0300': { start: 42, contrast: [2] },
  '0301': { start: 42, contrast: [1, 2] },
  '0400': { start: 62 },
  '0401': { start: 62 },
  '0402': { start: 62 },
};
