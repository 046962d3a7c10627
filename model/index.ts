// Public face of the homework model: the views import everything from here.
export type * from './types';
