/* Level one declares the data file and includes level two. */
!file ORDERS data\orders
!include INC\LEVEL2.H
int orders_seen;
