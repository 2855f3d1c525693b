// The page's entry: every module is reached from the start-up's imports.

import { startPage } from './start.js';

startPage();
