// The file extensions of photos, lower-cased: what a source's file list keeps and how a file is read.

import { extOf } from './format.js';

export const JPG_EXT = ['jpg', 'jpeg'];
export const RAW_EXT = ['cr3', 'cr2', 'dng', 'nef', 'arw', 'raf', 'orf', 'rw2', 'pef', 'raw'];

/** @param {string} name */
export const isPhotoName = (name) => JPG_EXT.includes(extOf(name)) || RAW_EXT.includes(extOf(name));
