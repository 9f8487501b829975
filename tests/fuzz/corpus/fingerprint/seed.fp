<finger_print time_stamp="Tue, 14 Nov 2023 22:13:20 GMT"
file_size="5000"/>
