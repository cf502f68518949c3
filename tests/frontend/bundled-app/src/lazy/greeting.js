// Split into a chunk of its own by the bundler and loaded with import().
export const greeting = 'loaded by import()';
