// A published .mjs file loaded as it is, outside the bundle.
export const kind = 'plain .mjs module';
