#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Disconnected {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Disconnected {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self {} = self;
        __formatter.write_str("disconnected")
    }
}

